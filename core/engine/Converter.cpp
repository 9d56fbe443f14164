// One frame through the converter: settings, loading, the two cell passes
// and the end of the frame by the run's coder, counters and previews, and
// the frame's part of "bytes". The faces word the status lines themselves,
// from the counters.
#include "engine/Converter.h"


#include "attrmode/Tables.h"
#include "engine/CellPasses.h"
#include "engine/FramesAhead.h"
#include "engine/ParallelDriver.h"
#include "engine/PlayTiming.h"
#include "engine/SoundAhead.h"
#include "image/ColourAdjust.h"
#include "image/Paths.h"
#include "report/RunReport.h"
#include "sound/SoundSource.h"

namespace zxreel {

Converter::Converter(std::filesystem::path workDir, ConverterOptions options)
    : workDir_(std::move(workDir)),
      options_(options),
      pendingThreads_(options.threads),
      frames_(std::make_unique<FilmFrames>(video_)),
      screen_(std::make_unique<ScreenModel>()),
      attrFrame_(std::make_unique<AttributeFrameCoder>()),
      col16Frame_(std::make_unique<Col16FrameCoder>(settings, levelCap_, notices_)),
      soundFeed_(std::make_unique<SoundAhead>(sound_)) {
    lastBuffers_ = screen_.get();
    // The source preview starts white, like every new picture.
    sourcePreview_.picture.fill(255, 255, 255);
}

Converter::~Converter() {
    soundFeed_->stop();
    sound_.close();
}

void Converter::clearPreviews() {
    for (Preview* p : {&sourcePreview_, &screenPreview_}) {
        p->picture.fill(255, 255, 255);
        p->present = false;
        ++p->version;
    }
}

void Converter::setFrameSource(std::unique_ptr<FrameSource> source) {
    frames_ = source ? std::move(source) : std::make_unique<FilmFrames>(video_);
}

void Converter::warn(std::string text) {
    if (notices_) notices_({Notice::Warning, std::move(text)});
}

void Converter::fail(std::string text) {
    if (failed_) return;  // the first error is the one that stopped the work
    failed_ = true;
    failure_ = text;
    if (notices_) notices_({Notice::Error, std::move(text)});
}

void Converter::clearFailure() {
    failed_ = false;
    failure_.clear();
}

void Converter::checkWriter() {
    const std::string& e = writer_.error();
    if (!e.empty() && e != writerErrorSeen_) {
        writerErrorSeen_ = e;
        fail(e);
    }
}

void Converter::loadTables() {
    std::vector<std::string> warnings;
    const CodeTable codeTable = loadCodeTable(workDir_, warnings, &bundledCodes_);
    standardsPicture_ = loadStandardsPicture(workDir_, warnings, &bundledStandards_);
    tablesDir_ = workDir_;
    tablesLoaded_ = true;
    standardLayout_ = StandardLayout::Colour;
    attrFrame_->coder().setTables(codeTable, standardsPicture_);
    for (std::string& w : warnings) warn(std::move(w));
}

std::string Converter::tablesLine() const {
    if (!tablesLoaded_) return {};
    if (bundledCodes_ && bundledStandards_)
        return "tables: the bundled pattern codes and standard characters (" + shownPath(tablesDir_) +
               " has none of its own that can be used)";
    const std::string codes =
        bundledCodes_ ? "the bundled pattern codes" : "the pattern codes of " + shownPath(tablesDir_ / kCodeTableFileName);
    const std::string standards = bundledStandards_ ? "the bundled standard characters"
                                                    : "the standard characters of " +
                                                          shownPath(tablesDir_ / kStandardsFileName);
    return "tables: " + codes + ", " + standards;
}

bool Converter::chooseStandardLayout(bool blackAndWhite) {
    const StandardLayout layout = blackAndWhite ? StandardLayout::BlackWhite : StandardLayout::Colour;
    if (!bundledStandards_ || layout == standardLayout_) return false;
    standardLayout_ = layout;
    standardsPicture_ = makeDefaultStandardsPicture(layout);
    const CodeTable codeTable = attrFrame_->coder().codeTable();
    attrFrame_->coder().setTables(codeTable, standardsPicture_);
    return true;
}

void Converter::openSound(const std::string& soundFile) {
    soundFeed_->stop();
    soundFromVideo_ = soundFromVideoTrack(settings.filmPath, soundFile);
    soundName_ = soundFromVideo_ ? settings.filmPath : soundFile;
    // A sound file's bytes are made ahead when there are threads to spare
    // (on two the frames want both); a video's sound is decoded beside its
    // frames, on the caller's thread.
    const int threads = pendingThreads_.load() > 0 ? pendingThreads_.load() : WorkerPool::usefulThreads();
    soundFeed_->setAhead(!soundFromVideo_ && threads > 2);
    if (soundFromVideo_) {
        openVideoSound(soundFile);
        return;
    }
    sound_.open(soundFile);
    soundNotice_ = ::zxreel::soundNotice(soundFile, sound_.fileInfo());
}

// The video's own sound track, through the same resampler as a sound file's.
// A video that cannot be opened stops at its first frame with the reason; its
// sound says nothing more.
void Converter::openVideoSound(const std::string& soundFile) {
    std::string error, notice;
    soundNotice_.clear();
    if (!video_.open(settings, error)) {
        sound_.open(nullptr, SoundFileInfo{SoundFileInfo::NotSound, error});
        return;
    }
    std::unique_ptr<SampleSource> source = video_.openSound(notice);
    SoundFileInfo info;
    info.kind = !source ? SoundFileInfo::NoSound : notice.empty() ? SoundFileInfo::Decoded : SoundFileInfo::Converted;
    info.detail = notice;
    sound_.open(std::move(source), info);
    soundNotice_ = notice;
    // A sound file named on purpose (not the name the window gives the
    // field from the film path) that is not there is worth a word.
    std::error_code ec;
    if (!soundFile.empty() && soundFile != settings.filmPath + ".wav" && !std::filesystem::exists(soundFile, ec))
        soundNotice_ = "sound file " + soundFile + " not found: the sound of the video is used" +
                       (notice.empty() ? "" : "; " + notice);
}

void Converter::openStreams(bool inMemory) {
    writerErrorSeen_.clear();
    streamsInMemory_ = inMemory;
    if (inMemory) writer_.openInMemory(soundFeed_.get());
    else writer_.openFiles(workDir_, soundFeed_.get());
    checkWriter();
}

void Converter::openCountedStreams() {
    writerErrorSeen_.clear();
    streamsInMemory_ = true;
    writer_.openInMemory(soundFeed_.get(), false);
}

void Converter::closeStreams(const StreamSettings& description) {
    writer_.close();
    soundFeed_->stop();
    sound_.close();
    checkWriter();
    if (streamsInMemory_) return;
    // What a reader of the streams needs to know that they do not say.
    std::string err;
    if (!writeStreamSettings(workDir_, description, err)) {
        fail(err);
        return;
    }
    // Which film frame each picture is, for comparing the pictures with
    // their sources. Not needed to play the streams: a failure is a warning,
    // and an older record that would no longer match goes.
    const FilmRecord film = filmRecord();
    const bool oneLine = film.film.find_first_of("\r\n") == std::string::npos;
    if (!oneLine || !writeFilmRecord(workDir_, film, err)) {
        std::error_code ec;
        std::filesystem::remove(workDir_ / kFilmRecordFileName, ec);
        warn(oneLine ? err + " (the decoder cannot compare the pictures with the film)"
                     : "the film path holds a line break: " + std::string(kFilmRecordFileName) + " is not written");
    }
}

FilmRecord Converter::filmRecord() const {
    FilmRecord r;
    std::error_code ec;
    r.film = settings.filmPath.empty() ? (std::filesystem::current_path(ec) / "").string()
                                       : std::filesystem::absolute(settings.filmPath, ec).string();
    if (ec) r.film = settings.filmPath;
    if (digitCount_ == "3" || digitCount_ == "4" || digitCount_ == "5" || digitCount_ == "6") r.digits = digitCount_;
    r.fit = settings.fit;
    r.rate = settings.filmRate;
    bool all = true;
    std::vector<int64_t> pictures;
    for (const FrameOutcome& o : outcomes_) {
        r.converted.push_back(o.frame);
        if (o.shown) pictures.push_back(o.frame);
        all = all && o.shown;
    }
    if (!all) r.pictures = std::move(pictures);
    return r;
}

void Converter::resetRun(int32_t firstFrame) {
    if (const int threads = pendingThreads_.load(); threads != options_.threads) {
        options_.threads = threads;
        parallel_.reset();  // made anew with the new count at the first frame
        ahead_.reset();
    }
    if (ahead_) ahead_->dropAll();
    steady_ = 0;
    // One thread means one: frame files are not read ahead either.
    if (auto* film = dynamic_cast<FilmFrames*>(frames_.get())) film->setReadAhead(options_.threads != 1);
    screen_->markNeverSent(settings.window);
    counters.framesConverted = 0;
    counters.outputFrames = 0;
    currentFrame = firstFrame;
    counters.pixelCellsSent = 0;
    counters.standardsSent = 0;
    outcomes_.clear();
    lastBudget_.reset();
}

void Converter::clearRunTotals() {
    attrFrame_->coder().skipRunHistogram.fill(0);
    times = RunTimes{};
}

FrameCoder& Converter::coderOf(const FrameSettings& frame) {
    if (frame.mode16) return *col16Frame_;
    return *attrFrame_;
}

void Converter::showScreen(const FrameSettings& frame) {
    if (!frame.updatePreviews) return;
    screenPreview_.picture = screen_->screen();
    screenPreview_.present = true;
    ++screenPreview_.version;
}

void Converter::convertFrame(const FrameSettings& frame) {
    const int64_t start = clockMs();
    FrameCoder& coder = coderOf(frame);
    writer_.startFrame();
    coder.beginFrame(frame);
    int64_t markA = clockMs();
    const FrameLookup found = frames_->find(currentFrame, settings, frame);
    times.loadAndShow += clockMs() - markA;

    if (found.status != FrameLookup::Found) {
        frameFound_ = false;
        if (found.status == FrameLookup::NotAFile) warn(found.name + " is not a file: treated as a missing frame");
        if (found.status == FrameLookup::Failed) fail(found.error);
    } else {
        markA = clockMs();
        const ColourFactors factors = colourFactors(settings.contrast, settings.brightness, settings.saturation);
        const AdjustParams adjust = makeAdjustParams(factors.contrast, factors.brightness, factors.saturation,
                                                     frame.offsetB, frame.offsetG, frame.offsetR);
        AheadFrame* ahead = takeAhead(frame, adjust, found);
        if (!ahead) {
            std::string why;
            if (!frames_->load(currentFrame, found, screen_->source, why)) {
                // The frame cannot be converted: stop cleanly with the reason.
                fail(why);
                frameFound_ = false;
                writer_.startFrame();
                writer_.flushFrame();
                checkWriter();
                return;
            }
        }
        FrameBuffers& buffers = ahead ? ahead->buffers : *screen_;
        lastBuffers_ = &buffers;
        if (frame.updatePreviews) {
            sourcePreview_.picture = buffers.source;
            sourcePreview_.present = true;
            ++sourcePreview_.version;
        }
        times.loadAndShow += clockMs() - markA;

        FrameJob job{*screen_, buffers, settings, frame, adjust, writer_, counters, times, ahead};
        FrameOutcome outcome;
        {
            PhaseTimer passes(times.firstPass);  // then times.secondPass, then times.sendAndWrite
            if (options_.driver == ConverterOptions::Driver::Serial) {
                runPassesSerially(job, coder, passes);
            } else {
                if (!parallel_) parallel_ = std::make_unique<ParallelDriver>(options_.threads);
                job.runChunks = &parallel_->chunkRunner();
                parallel_->runPasses(job, coder, passes);
            }
            outcome = coder.endFrame(job);
        }
        outcome.frame = currentFrame;
        outcomes_.push_back(outcome);
        if (const std::optional<int32_t> budget = coder.cellBudget(frame)) lastBudget_ = budget;
        digitCount_ = frame.digitCount;

        // The preview shows the screen just finished, before the coder's last
        // step (which may exchange the screens) and its time.
        const int64_t mark = clockMs();
        if (outcome.shown) showScreen(frame);
        if (coder.finishFrame(job)) times.loadAndShow += clockMs() - mark;

        frameFound_ = true;
    }

    markA = clockMs();
    writer_.flushFrame();
    times.sendAndWrite += clockMs() - markA;
    times.conversion += clockMs() - start;
    checkWriter();
}

// Numbered picture files at a steady step, on more than one thread: the
// next frames are made ahead while this one is converted, and this one is
// taken from there when it was made (else nullptr: it is converted as
// always).
AheadFrame* Converter::takeAhead(const FrameSettings& frame, const AdjustParams& adjust, const FrameLookup& found) {
    auto* film = dynamic_cast<FilmFrames*>(frames_.get());
    const int threads = options_.threads > 0 ? options_.threads : WorkerPool::usefulThreads();
    if (options_.driver != ConverterOptions::Driver::Parallel || threads <= 1 || !film || !film->foundFile()) {
        if (ahead_) ahead_->dropAll();
        steady_ = 0;
        return nullptr;
    }
    const int64_t step = static_cast<int64_t>(currentFrame) - lastFound_;
    steady_ = step == lastStep_ && step != 0 ? steady_ + 1 : 0;
    lastStep_ = step;
    lastFound_ = currentFrame;
    const bool steady = steady_ >= 1 && step >= INT32_MIN && step <= INT32_MAX && currentFrame + step >= INT32_MIN &&
                        currentFrame + step <= INT32_MAX;
    // Made the first time a run goes at a steady step (not for previews).
    if (!ahead_ && !steady) return nullptr;
    if (!ahead_) ahead_ = std::make_unique<FramesAhead>(threads - 1);
    AheadSettings made;
    made.mode16 = frame.mode16;
    made.adjust = adjust;
    made.window = settings.window;
    made.brightFrom = frame.brightFrom();
    made.brightTo = frame.brightTo();
    made.standardizeLevel = settings.standardizeLevel;
    AheadFrame* ahead = ahead_->take(currentFrame, made, found.name);
    if (steady)
        ahead_->ask(static_cast<int32_t>(currentFrame + step), static_cast<int32_t>(step), made, settings.filmPath,
                    frame.digitCount);
    else
        ahead_->dropAll();
    return ahead;
}

RunSummary Converter::summary(bool mode16) const {
    RunSummary s;
    s.mode16 = mode16;
    s.framesConverted = counters.framesConverted;
    s.framesShown = counters.outputFrames;
    for (const FrameOutcome& o : outcomes_) s.framesSkipped += o.overBudget;
    s.cellsSent = counters.pixelCellsSent + counters.standardsSent;
    s.standardsSent = counters.standardsSent;
    if (!mode16) {
        int used = 0;
        for (int64_t n : attrFrame_->coder().standardUse) used += n > 0;
        s.standardsUsed = used;
        s.tables = tablesLine();
        if (hasSound())
            s.notes.push_back("sound: attribute mode carries no sound between frames: the sound of " +
                              (soundFromVideo_ ? "the video " : std::string()) + soundName_ + " is not in the streams");
    }
    s.streamBytes = writer_.streamBytes();
    s.soundBlocks = writer_.soundBlocks();
    if (mode16) {
        s.timing = playTiming(outcomes_, s.streamBytes, settings.filmRate);
        s.cellBudget = lastBudget_;
    }
    return s;
}

std::vector<std::string> Converter::runReport(bool attributeMode, QImage& standardsView) {
    std::vector<std::string> lines;
    if (attributeMode) {
        std::string err;
        if (!writeBitsFile(workDir_, attrFrame_->coder().standards(), err)) warn(err + " (the standard set is not saved)");
    }
    RunReportInput in{attributeMode, attrFrame_->coder().standards(), attributeCoder().standardUse, attributeCoder().skipRunHistogram, times};
    return runReportLines(in, standardsView);
}

}  // namespace zxreel
