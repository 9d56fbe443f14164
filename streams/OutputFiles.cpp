// The output streams "bytes", "stands" and "attrs", their byte writers, the
// frame buffer of "bytes" and its framing: sound blocks, filler, end marker.
//
// A stream that cannot be created or written stops the run or preview with
// one error naming the file; its later writes are dropped, while streamBytes
// keeps counting so that the framing of the other streams stays as it was.
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "app/MainForm.h"
#include "streams/StreamFormat.h"
#include "streams/StreamSettings.h"

namespace zxreel {

namespace fs = std::filesystem;

namespace {

std::string fullPath(const fs::path& p) {
    std::error_code ec;
    const fs::path a = fs::absolute(p, ec);
    return (ec ? p : a).lexically_normal().string();
}

// Records the first output failure since openfiles and stops the work.
void outputFailure(MainForm& form, const char* verb, const char* name, int err) {
    if (!form.outputError.empty()) return;
    form.outputError = std::string("cannot ") + verb + " " + fullPath(form.workDir / name) + ": " + std::strerror(err);
    form.fail(form.outputError);
}

std::FILE* createOutput(MainForm& form, const char* name) {
    std::FILE* f = std::fopen((form.workDir / name).c_str(), "wb");
    if (!f) outputFailure(form, "create", name, errno);
    return f;
}

// A write to `f` failed: report it and drop the file, so that nothing more
// is written to it.
void writeFailed(MainForm& form, std::FILE*& f, const char* name) {
    const int err = errno ? errno : EIO;
    std::fclose(f);
    f = nullptr;
    outputFailure(form, "write", name, err);
}

void closeOutput(MainForm& form, std::FILE*& f, const char* name) {
    if (!f) return;
    errno = 0;
    const bool ok = std::ferror(f) == 0 && std::fflush(f) == 0;
    const int err = errno ? errno : EIO;
    const bool closed = std::fclose(f) == 0;
    const int closeErr = errno ? errno : EIO;
    f = nullptr;
    if (!ok) outputFailure(form, "write", name, err);
    else if (!closed) outputFailure(form, "write", name, closeErr);
}

}  // namespace

void MainForm::openfiles() {
    outputError.clear();
    // Streams left open by an interrupted run are dropped, not finished.
    for (std::FILE** f : {&bytesFile, &standsFile, &attrsFile})
        if (*f) {
            std::fclose(*f);
            *f = nullptr;
        }

    // What is worth telling about the sound file (silence and why, a file
    // cut short, a conversion) is told once per name and finding, not at
    // every preview; the line is repeated in the pane only after Start has
    // cleared it. silentSoundName holds the line last told.
    const std::string wavName = text(Edit::edWAV);
    sound.open(wavName);
    const std::string line = soundNotice(wavName, sound.fileInfo());
    if (line.empty()) {
        silentSoundReported = false;
    } else {
        if (!silentSoundReported || silentSoundName != line) {
            warn(line);
            silentSoundReported = true;
            silentSoundName = line;
        } else if (silentSoundPaneGeneration != Memo1.generation) {
            Memo1.add(line);  // Start cleared the pane; the notice was given already
        }
        silentSoundPaneGeneration = Memo1.generation;
    }

    bytesFile = createOutput(*this, "bytes");
    streamBytes = 0;
    soundBlocks = 0;
    standsFile = createOutput(*this, "stands");
    attrsFile = createOutput(*this, "attrs");
}

void MainForm::closefiles() {
    frameBufferLen = 0;
    soundBlockRule();
    putStreamByte(kEndMarker);
    flushFrameBuffer();
    sound.close();
    closeOutput(*this, bytesFile, "bytes");
    closeOutput(*this, standsFile, "stands");
    closeOutput(*this, attrsFile, "attrs");
    // What a reader of the streams needs to know that they do not say, for
    // runs and previews alike (zxreel-play reads it).
    std::string settingsErr;
    if (!writeStreamSettings(workDir, streamSettingsFromForm(*this), settingsErr)) fail(settingsErr);
}

void MainForm::putAttrByte(uint8_t b) {
    if (attrsFile && std::fputc(b, attrsFile) == EOF) writeFailed(*this, attrsFile, "attrs");
    ++streamBytes;
}

void MainForm::putStandByte(uint8_t b) {
    if (standsFile && std::fputc(b, standsFile) == EOF) writeFailed(*this, standsFile, "stands");
    ++streamBytes;
}

void MainForm::flushFrameBuffer() {
    if (!bytesFile || frameBufferLen <= 0) return;
    const auto len = static_cast<size_t>(frameBufferLen);
    if (std::fwrite(frameBuffer.data(), 1, len, bytesFile) != len) writeFailed(*this, bytesFile, "bytes");
}

void MainForm::putSoundBlock() {
    ++soundBlocks;
    for (int i = 0; i < kSoundBlockBytes; ++i) putStreamByte(sound.nextSoundByte());
}

void MainForm::soundBlockRule() {
    if (streamBytes % kSoundBlockPeriod == 0) putSoundBlock();
}

void MainForm::fillerRule() {
    if (streamBytes % kDataBlockBytes == kFillerAt)
        for (int i = 0; i < kFillerBytes; ++i) putStreamByte(lastCellValue);
}

}  // namespace zxreel
