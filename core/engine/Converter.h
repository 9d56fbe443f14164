#pragma once
// The converter: the engine under the window and the batch converter. It
// owns the state of a run (the screen model, both coders, the streams, the
// counters and time totals) and converts one frame at a time from the
// settings it holds and the frame settings it is given, with the coder of
// the frame's mode (engine/FrameCoder.h). What it has to say
// leaves through the notice sink.
//
// A run:     openSound, openStreams, resetRun, then convertFrame for frame
//            after frame (advancing currentFrame) until a frame is not
//            found, then closeStreams and runReport.
// A preview: openSound, openStreams, resetRun, convertFrame, closeStreams.
#include <QImage>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "attrmode/DefaultTables.h"
#include "coding/Notices.h"
#include "coding/RunState.h"
#include "coding/ScreenModel.h"
#include "coding/Settings.h"
#include "engine/AttributeFrameCoder.h"
#include "engine/Col16FrameCoder.h"
#include "engine/FrameOutcome.h"
#include "engine/FrameSource.h"
#include "engine/VideoFilm.h"
#include "format/FilmRecord.h"
#include "format/StreamSettings.h"
#include "report/RunSummary.h"
#include "sound/SoundResampler.h"
#include "streams/StreamWriter.h"

namespace zxreel {

class ParallelDriver;
class FramesAhead;
class SoundAhead;
struct AheadFrame;

struct ConverterOptions {
    enum class Driver {
        Parallel,  // the machine's threads (or `threads`), with caches
        Serial,    // cell by cell on one thread: the plain form
    };
    Driver driver = Driver::Parallel;
    // For the parallel driver: 1 to WorkerPool::kMaxThreads, 0 for the
    // machine's processors. Every count writes the same streams.
    int threads = 0;
};

class Converter {
public:
    explicit Converter(std::filesystem::path workDir = ".", ConverterOptions options = {});
    ~Converter();
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Where the tables are read from and the streams written to.
    const std::filesystem::path& workDir() const { return workDir_; }
    void setWorkDir(std::filesystem::path dir) { workDir_ = std::move(dir); }

    void setNoticeSink(NoticeSink sink) { notices_ = std::move(sink); }
    // Asked when the 16-colour budget doubles an error level.
    void setLevelCapHook(LevelCapHook hook) { levelCap_ = std::move(hook); }
    const LevelCapHook& levelCapHook() const { return levelCap_; }
    // Where frames come from: until told otherwise (and after nullptr) the
    // film as its path names it, a video file or numbered BMP files
    // (engine/VideoFilm.h).
    void setFrameSource(std::unique_ptr<FrameSource> source);
    FrameSource& frameSource() { return *frames_; }

    // Start-up: the pattern-code table and the standard characters, from the
    // working folder or the bundled ones (a warning only when the folder's
    // own file is there but cannot be used).
    void loadTables();
    // Which tables loadTables took, as one line for the summary and the
    // report ("tables: the bundled pattern codes and standard characters
    // (DIR has none of its own that can be used)"); "" before loadTables.
    std::string tablesLine() const;
    // The start of a run or a preview in attribute mode: bundled standard
    // characters take the layout of the bright setting in force (in black
    // and white the empty character is standard 0, otherwise it is not; see
    // docs/tables.md). A folder's own picture is used as it is. The set then
    // stays for the whole run, which "bits" describes at its end. Returns
    // whether the set changed; the use counts then start again.
    bool chooseStandardLayout(bool blackAndWhite);
    // The standards picture in use.
    const QImage& standardsPicture() const { return standardsPicture_; }

    // The settings as the fields last gave them. The 16-colour budget changes
    // the error levels in place.
    CodingSettings settings;

    // ---- Streams ---------------------------------------------------------------
    // Opens the sound file and rewinds the sound. soundNotice() then holds
    // what is worth telling about it ("" when nothing is). When the film is
    // a video file, its own sound track is taken instead unless `soundFile`
    // names another file that is there.
    void openSound(const std::string& soundFile);
    const std::string& soundNotice() const { return soundNotice_; }
    // Since the last openSound: the video's own sound track is what plays,
    // and whether there is any sound at all (not silence).
    bool soundFromVideo() const { return soundFromVideo_; }
    bool hasSound() const { return !sound_.fileInfo().silent(); }
    // Creates the streams in the working folder, or keeps them in memory.
    void openStreams(bool inMemory = false);
    // Streams that are only counted, for a trial run that wants their size.
    void openCountedStreams();
    // Finishes and closes the streams. Streams written to the working folder
    // get `description` beside them (zxreel-stream.txt), and the record of
    // the film and of the film frame of each picture (zxreel-film.txt,
    // filmRecord()).
    void closeStreams(const StreamSettings& description);
    // The film as the run read it (its path made absolute) and the frames
    // converted since resetRun, with those that wrote a picture when not all
    // of them did.
    FilmRecord filmRecord() const;
    const StreamWriter& streams() const { return writer_; }

    // The threads of the parallel driver (ConverterOptions::threads) from the
    // next run or preview on; safe to call while one is going on elsewhere.
    void setThreads(int threads) { pendingThreads_.store(threads); }
    int threads() const { return pendingThreads_.load(); }
    const ConverterOptions& options() const { return options_; }

    // ---- Run control -------------------------------------------------------------
    // A new run or preview starting at `firstFrame`.
    void resetRun(int32_t firstFrame);
    // Start: the skip-run histogram and the time totals begin again.
    void clearRunTotals();
    // Converts frame `currentFrame`; frameFound() tells whether it was there.
    void convertFrame(const FrameSettings& frame);
    int32_t currentFrame = 0;
    bool frameFound() const { return frameFound_; }

    // An error that stops the run or preview in progress (the first one).
    bool failed() const { return failed_; }
    const std::string& failure() const { return failure_; }
    void clearFailure();
    void fail(std::string text);

    RunCounters counters;
    RunTimes times;

    // What each frame of the run (or preview) did, in order, since resetRun.
    const std::vector<FrameOutcome>& outcomes() const { return outcomes_; }

    // The summary of what the run did so far (without its time and files);
    // in 16-colour mode with the budget of the last frame converted.
    RunSummary summary(bool mode16) const;

    // ---- What the window shows ---------------------------------------------------
    struct Preview {
        Picture picture;
        bool present = false;
        uint64_t version = 0;  // changes whenever the picture does
    };
    // The frame as loaded, and the screen being drawn at the end of the frame
    // (in 16-colour mode, the screen just finished), when previews are on.
    const Preview& sourcePreview() const { return sourcePreview_; }
    const Preview& screenPreview() const { return screenPreview_; }
    // Both previews blank (white, not present): the film cannot be shown.
    void clearPreviews();

    // ---- Report ------------------------------------------------------------------
    // The run report's lines. In attribute mode it also writes the standard
    // set to "bits" in the working folder and marks the standards' use on
    // `standardsView`.
    std::vector<std::string> runReport(bool attributeMode, QImage& standardsView);

    // ---- Its pieces, for tests and tools ----------------------------------------
    ScreenModel& screenModel() { return *screen_; }
    // The last frame's pictures and planes: the screen model's own, or those
    // of the frame made ahead that it was (engine/FramesAhead.h); valid until
    // the next frame that is found.
    const FrameBuffers& frameBuffers() const { return *lastBuffers_; }
    AttributeCoder& attributeCoder() { return attrFrame_->coder(); }
    Col16Coder& col16Coder() { return col16Frame_->coder(); }
    SoundResampler& sound() { return sound_; }

private:
    void openVideoSound(const std::string& soundFile);
    void warn(std::string text);
    void checkWriter();
    FrameCoder& coderOf(const FrameSettings& frame);
    void showScreen(const FrameSettings& frame);
    AheadFrame* takeAhead(const FrameSettings& frame, const AdjustParams& adjust, const FrameLookup& found);

    std::filesystem::path workDir_;
    ConverterOptions options_;
    std::atomic<int> pendingThreads_{0};
    NoticeSink notices_;
    LevelCapHook levelCap_;
    VideoFilm video_;  // the film's video file, when it is one; before frames_, which uses it
    std::unique_ptr<FrameSource> frames_;
    std::unique_ptr<ScreenModel> screen_;
    std::unique_ptr<AttributeFrameCoder> attrFrame_;
    std::unique_ptr<Col16FrameCoder> col16Frame_;
    std::unique_ptr<ParallelDriver> parallel_;
    std::unique_ptr<FramesAhead> ahead_;
    int64_t lastFound_ = 0, lastStep_ = 0;  // frames found: the last, and the step to it
    int steady_ = 0;                        // frames found in a row at the same step
    const FrameBuffers* lastBuffers_ = nullptr;
    std::unique_ptr<SoundAhead> soundFeed_;  // the resampler's bytes for the streams
    SoundResampler sound_;
    StreamWriter writer_;
    QImage standardsPicture_;
    bool bundledStandards_ = false;  // the folder gave no picture of its own
    bool bundledCodes_ = false;      // the folder gave no code table of its own
    std::filesystem::path tablesDir_;  // where loadTables looked
    bool tablesLoaded_ = false;
    StandardLayout standardLayout_ = StandardLayout::Colour;
    std::string soundNotice_;
    bool soundFromVideo_ = false;
    std::string soundName_;  // the file the sound comes from
    bool streamsInMemory_ = false;
    bool frameFound_ = false;
    bool failed_ = false;
    std::string failure_;
    std::string writerErrorSeen_;
    Preview sourcePreview_, screenPreview_;
    std::vector<FrameOutcome> outcomes_;
    std::optional<int32_t> lastBudget_;  // 16-colour mode: the budget of the last frame converted
    std::string digitCount_;             // of the last frame converted, for the film record
};

}  // namespace zxreel
