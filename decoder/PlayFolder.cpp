#include "decoder/PlayFolder.h"

#include <QString>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <sstream>

#include "decoder/DecodeStreams.h"
#include "decoder/FrameImages.h"
#include "decoder/GifWriter.h"
#include "decoder/VideoPipe.h"
#include "decoder/WavFile.h"

namespace zxreel {

namespace fs = std::filesystem;

namespace {

std::string shown(const fs::path& p) {
    std::error_code ec;
    const fs::path a = fs::absolute(p, ec);
    return (ec ? p : a).lexically_normal().string();
}

std::string frameFileName(int64_t index) {
    std::ostringstream o;
    o << "frame" << std::setw(5) << std::setfill('0') << index << ".png";
    return o.str();
}

// Removes the frame pictures an earlier run left, so that the folder holds
// exactly this run's frames.
void clearFramePictures(const fs::path& folder) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("frame", 0) == 0 && e.path().extension() == ".png") fs::remove(e.path(), ec);
    }
}

std::string describe(const StreamSettings& s) {
    std::ostringstream o;
    o << (s.mode16 ? "16-colour mode" : "attribute mode") << ", window " << s.windowLeft << ".." << s.windowRight
      << " x " << s.windowTop << ".." << s.windowBottom;
    if (!s.mode16) o << ", bright " << brightSettingName(s.bright);
    return o.str();
}

}  // namespace

bool readWholeFile(const fs::path& file, std::vector<uint8_t>& out, std::string& err) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) {
        err = "cannot read " + shown(file) + ": " + (fs::exists(file, ec) ? "not a file" : "no such file");
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        err = "cannot read " + shown(file) + ": " + std::strerror(errno ? errno : EIO);
        return false;
    }
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        err = "cannot read " + shown(file);
        return false;
    }
    return true;
}

bool resolveStreamSettings(const PlayOptions& opt, StreamSettings& out, std::string& err) {
    StreamSettings s;
    std::error_code ec;
    if (fs::exists(opt.dir / kStreamSettingsFileName, ec)) {
        if (!readStreamSettings(opt.dir, s, err)) return false;
    } else if (!opt.mode16 || !opt.window) {
        err = shown(opt.dir / kStreamSettingsFileName) +
              " not found: the converter writes it beside the streams; for streams without it give --mode and "
              "--window (and --bright)";
        return false;
    }
    if (opt.mode16) s.mode16 = *opt.mode16;
    if (opt.window) {
        s.windowLeft = (*opt.window)[0];
        s.windowRight = (*opt.window)[1];
        s.windowTop = (*opt.window)[2];
        s.windowBottom = (*opt.window)[3];
    }
    if (opt.bright) s.bright = *opt.bright;
    out = s;
    return true;
}

int runPlay(const PlayOptions& opt, std::ostream& out, std::ostream& err) {
    const char* me = "zxreel-play: ";
    std::string why;
    StreamSettings settings;
    if (!resolveStreamSettings(opt, settings, why)) {
        err << me << "error: " << why << "\n";
        return 1;
    }

    std::vector<uint8_t> bytes, attrs, stands;
    std::error_code ec;
    if (!readWholeFile(opt.dir / "bytes", bytes, why)) {
        err << me << "error: " << why << "\n";
        return 1;
    }
    for (auto [name, data] : {std::pair{"attrs", &attrs}, std::pair{"stands", &stands}}) {
        if (settings.mode16 && !fs::exists(opt.dir / name, ec)) continue;  // unused in 16-colour mode
        if (!readWholeFile(opt.dir / name, *data, why)) {
            err << me << "error: " << why << "\n";
            return 1;
        }
    }

    DecodeTables tables;
    if (!settings.mode16) {
        FolderTables folder;
        if (!loadFolderTables(opt.dir, folder, why)) {
            err << me << "error: " << why << "\n";
            return 1;
        }
        if (!opt.quiet)
            for (const std::string& n : folder.notes) out << "note: " << n << "\n";
        tables = makeDecodeTables(folder.codeTable, folder.standards);
    }

    const StreamBuffers streams{bytes, attrs, stands};
    // A first pass checks the streams and counts the frames; the second
    // writes the pictures, so that nothing has to be held in memory.
    const DecodeResult check = decodeStreams(streams, settings, tables);
    const int64_t frames = check.frames;
    const int scale = opt.scale;
    const int width = kScreenWidth * scale, height = kScreenHeight * scale;
    std::vector<std::string> written;
    std::string outputError;

    const fs::path wavPath = opt.dir / kSoundFileName;
    if (writeWav(wavPath, check.sound, kSoundRate, why)) {
        std::ostringstream o;
        o << "sound: " << shown(wavPath) << " (" << check.sound.size() << " bytes, " << std::fixed
          << std::setprecision(2) << static_cast<double>(check.sound.size()) / kSoundRate << " s at " << kSoundRate
          << " Hz)";
        written.push_back(o.str());
    } else {
        outputError = why;
    }

    if (frames > 0) {
        const std::vector<int64_t> sheetList = sheetFrames(frames, opt.sheetMax);
        ContactSheet sheet(static_cast<int>(sheetList.size()), 10);
        size_t nextSheet = 0;

        GifWriter gif;
        const fs::path gifPath = opt.dir / kGifFileName;
        bool gifOk = gif.open(gifPath, width, height, why);
        if (!gifOk) outputError = why;

        const fs::path framesDir = opt.dir / kFramesFolderName;
        bool pngOk = opt.framePngs;
        if (pngOk) {
            fs::create_directories(framesDir, ec);
            clearFramePictures(framesDir);
        }

        VideoPipe video;
        bool videoStarted = false, videoOk = false;
        const fs::path videoPath = opt.dir / kVideoFileName;
        std::string videoNote;  // why there is no video
        if (opt.video) {
            if (const auto ffmpeg = findOnPath("ffmpeg")) {
                const fs::path sound = check.sound.empty() ? fs::path() : fs::absolute(wavPath, ec);
                videoStarted = video.start(
                    *ffmpeg, videoEncoderArguments(width, height, kPlayFps, sound, fs::absolute(videoPath, ec)), why);
                videoOk = videoStarted;
                if (!videoStarted) videoNote = why;
            } else {
                videoNote = "ffmpeg is not on PATH";
            }
        }

        std::vector<uint8_t> rgb;
        auto sink = [&](const DecodedFrame& f) {
            const Picture& p = *f.shown;
            if (nextSheet < sheetList.size() && sheetList[nextSheet] == f.index) sheet.place(static_cast<int>(nextSheet++), p);
            if (gifOk) {
                gifOk = gif.addFrame(paletteIndices(p, scale), 100 / kPlayFps, why);
                if (!gifOk) outputError = why;
            }
            if (pngOk || videoOk) {
                const QImage img = pictureImage(p, scale);
                if (pngOk && !img.save(QString::fromStdString((framesDir / frameFileName(f.index)).string()), "PNG")) {
                    pngOk = false;
                    outputError = "cannot write " + shown(framesDir / frameFileName(f.index));
                }
                if (videoOk) {
                    rgb.resize(static_cast<size_t>(width) * height * 3);
                    for (int y = 0; y < height; ++y)
                        std::memcpy(rgb.data() + static_cast<size_t>(y) * width * 3, img.constScanLine(y),
                                    static_cast<size_t>(width) * 3);
                    videoOk = video.write(rgb, why);
                    if (!videoOk) videoNote = why;
                }
            }
            return f.index + 1 < frames;
        };
        decodeStreams(streams, settings, tables, sink);

        if (sheet.image().save(QString::fromStdString((opt.dir / kSheetFileName).string()), "PNG"))
            written.push_back("sheet: " + shown(opt.dir / kSheetFileName) + " (" + std::to_string(sheetList.size()) +
                              " of " + std::to_string(frames) + " frames)");
        else
            outputError = "cannot write " + shown(opt.dir / kSheetFileName);
        if (pngOk)
            written.push_back("frames: " + shown(framesDir) + "/ (" + std::to_string(frames) + " pictures, scale " +
                              std::to_string(scale) + ")");
        if (gifOk && gif.close(why))
            written.push_back("gif: " + shown(gifPath) + " (" + std::to_string(frames) + " frames at " +
                              std::to_string(kPlayFps) + " fps, scale " + std::to_string(scale) + ")");
        else if (gifOk)
            outputError = why;
        if (videoStarted) {
            const bool finished = video.finish(why);
            if (videoOk && !finished) videoNote = why;
            if (videoOk && finished) {
                written.push_back("video: " + shown(videoPath));
            } else {
                fs::remove(videoPath, ec);
            }
        }
        if (!videoNote.empty()) written.push_back("video: not made (" + videoNote + ")");
    }

    if (!opt.quiet) {
        out << "streams: " << shown(opt.dir) << " (" << describe(settings) << "): " << frames << " frame"
            << (frames == 1 ? "" : "s") << "\n";
        for (const std::string& w : written) out << w << "\n";
    }
    if (!check.ok) {
        err << me << "error in the streams: " << check.error.text() << "\n";
        if (frames > 0) err << me << "the outputs hold the " << frames << " frames before the fault\n";
        return 1;
    }
    if (!outputError.empty()) {
        err << me << "error: " << outputError << "\n";
        return 1;
    }
    return 0;
}

}  // namespace zxreel
