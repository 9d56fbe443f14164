/*
 * Carries the window's behaviour without drawing anything: control events change texts and flags,
 * which are parsed into the converter's settings and, while Start is enabled, shown by converting
 * a single frame as a preview. Start hands over to the timer, whose ticks convert one frame at a
 * time until the range ends, a frame is missing, something fails or the user stops. The enabled
 * state of the Start button therefore decides between previewing and running. Stopping closes the
 * streams first, then collects the report and finally writes the run's files. startUp has to load
 * the tables and parse the fields before the first preview.
 */
#include "app/WindowModel.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "app/NumberParse.h"
#include "format/FilmRecord.h"
#include "attrmode/Tables.h"
#include "image/Paths.h"
#include "report/ReportFiles.h"
#include "report/RunSummary.h"

namespace zxreel {

namespace fs = std::filesystem;

namespace {

// A folder as one string, the same for every way of naming it.
fs::path folderKey(const fs::path& dir) {
    std::error_code ec;
    // weakly_canonical accepts a path whose last parts do not exist, so a folder not yet created
    // has a key too. If it fails, the absolute path is tidied by its text alone.
    fs::path p = fs::weakly_canonical(fs::absolute(dir, ec), ec);
    return ec ? fs::absolute(dir, ec).lexically_normal() : p;
}

// The files in the working folder that confirmStart looks for before a run replaces them.
constexpr const char* kStreamNames[] = {"bytes", "attrs", "stands"};

// Only the characters of s are lowered, so the tail must be passed in small letters. The cast
// keeps bytes above 127 from reaching tolower as negative values, which is undefined.
bool endsWithNoCase(const std::string& s, const std::string& tail) {
    if (s.size() < tail.size()) return false;
    for (size_t i = 0; i < tail.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - tail.size() + i])) != tail[i]) return false;
    return true;
}

}  // namespace

WindowModel::WindowModel(ConverterOptions options) : converter_(".", options) {
    // Texts are set directly and not through setText, so no change event or preview runs before
    // startUp has loaded the tables.
    for (int i = 0; i < kFieldCount; ++i) fields[i].text = fieldInfo(static_cast<Field>(i)).initialText;
    // This hook and the next capture this, so they hold only as long as the model stays at the
    // same address. Warnings go to both the pane and the notices, errors to the notices only.
    converter_.setNoticeSink([this](const Notice& n) {
        switch (n.kind) {
            case Notice::ReportLine: reportPane.add(n.text); break;
            case Notice::Warning:
                reportPane.add(n.text);
                notices.push_back(n);
                break;
            case Notice::Error: notices.push_back(n); break;
        }
    });
    // A doubled error level is capped by its field as it reads at that moment.
    converter_.setLevelCapHook([this](ErrorLevel which) {
        const Field f = which == ErrorLevel::Standard ? Field::StandardErrorLevel
                        : which == ErrorLevel::Bad    ? Field::BadErrorLevel
                                                      : Field::GoodErrorLevel;
        return parseNumber(text(f));
    });
}

// ---- Events ------------------------------------------------------------------

void WindowModel::setText(Field f, std::string newText) {
    if (field(f).text == newText) return;  // an unchanged text raises no change event
    // Stored before the handler is called, because the handlers parse the field's text and not an
    // argument.
    field(f).text = std::move(newText);
    onFieldChanged(f);
}

void WindowModel::onFieldChanged(Field f) {
    // The consent to an endless run was given for the old step, so an edit withdraws it and
    // confirmStart asks again.
    if (f == Field::FrameStep) endlessAgreed_ = false;
    // The digit count is read at the next frame; the film check follows it at once.
    if (f == Field::DigitCount && !running()) checkFilm();
    switch (fieldInfo(f).event) {
        case FieldEvent::Settings: settingsChanged(); break;
        case FieldEvent::FrameRange: frameRangeChanged(); break;
        case FieldEvent::Path: pathEdited(); break;
        case FieldEvent::None: break;
    }
}

void WindowModel::mode16Clicked(bool checked) {
    mode16Box.checked = checked;
    settingsChanged();
}

void WindowModel::previewsClicked(bool checked) { previewsBox.checked = checked; }

void WindowModel::brightClicked(int index) {
    brightChoice.itemIndex = index;
    settingsChanged();
}

void WindowModel::keyDown(Field f, int key) {
    if (fieldInfo(f).event == FieldEvent::Path) pathKeyDown(f, key);
}

// ---- Parsing -------------------------------------------------------------------

namespace {

// "number": the variable keeps its value when the text is not a number.
void parseFloat(FieldText& f, double& var) {
    if (auto v = parseNumber(f.text)) {
        var = *v;
        f.rejected = false;
    } else {
        f.rejected = true;
    }
}

// "whole number": truncated toward zero, saturated to 32 bits.
bool parseWhole(FieldText& f, int32_t& var) {
    // The result tells the caller whether var was replaced, so that parseSettingsFields can copy
    // an accepted error level on and skip a rejected one.
    if (auto v = parseNumber(f.text)) {
        var = truncToInt32(*v);
        f.rejected = false;
        return true;
    }
    f.rejected = true;
    return false;
}

// "whole number, accepted when lo <= v <= hi", tested before truncation.
void parseBound(FieldText& f, int32_t& var, double lo, double hi) {
    auto v = parseNumber(f.text);
    // With bounds 0 and just under 32, "31.5" passes and becomes 31, while "-0.5" is rejected
    // although truncation would have made it 0. A rejected text leaves var at its last accepted
    // value.
    if (v && *v >= lo && *v <= hi) {
        var = truncToInt32(*v);
        f.rejected = false;
    } else {
        f.rejected = true;
    }
}

}  // namespace

void WindowModel::parseSettingsFields() {
    CodingSettings& s = converter_.settings;
    parseFloat(field(Field::Saturation), s.saturation);
    parseFloat(field(Field::Brightness), s.brightness);
    parseFloat(field(Field::Contrast), s.contrast);
    parseWhole(field(Field::StandardLevel), s.standardizeLevel);
    // An accepted level is stored in both levels and levelFields; a rejected text leaves both as
    // they were. The same holds for the two levels below.
    if (parseWhole(field(Field::StandardErrorLevel), s.levels.standard)) s.levelFields.standard = s.levels.standard;
    if (parseWhole(field(Field::BadErrorLevel), s.levels.bad)) s.levelFields.bad = s.levels.bad;
    if (parseWhole(field(Field::GoodErrorLevel), s.levels.good)) s.levelFields.good = s.levels.good;
    parseWhole(field(Field::BadDelay), s.badDelay);
    parseWhole(field(Field::GoodDelay), s.goodDelay);
    parseWhole(field(Field::PixelsDelay), s.pixelsDelay);
    {
        FieldText& f = field(Field::Dither);
        if (auto d = parseNumber(f.text)) {
            // The two dither values add up to 255: a text of 0 gives 128 and 127, 0.5 gives 192
            // and 63, and 1 reaches 256 before clamping, which gives 255 and 0.
            s.ditherHigh = clampByte(*d * 128 + 128);
            s.ditherLow = static_cast<uint8_t>(255 - s.ditherHigh);
            f.rejected = false;
        } else {
            f.rejected = true;
        }
    }
    // Each bound is tested against the other bound's current value: left and
    // top against the values before this parse, right and bottom against the
    // left and top just parsed. (x < 32 for a whole number means x < 32.0.)
    CellWindow& w = s.window;
    parseBound(field(Field::WindowLeft), w.left, 0, w.right);
    parseBound(field(Field::WindowRight), w.right, w.left, std::nextafter(32.0, 0.0));
    parseBound(field(Field::WindowTop), w.top, 0, w.bottom);
    parseBound(field(Field::WindowBottom), w.bottom, w.top, std::nextafter(24.0, 0.0));
}

void WindowModel::parseFrameRangeFields() {
    parseWhole(field(Field::FirstFrame), firstFrame);
    parseWhole(field(Field::LastFrame), lastFrame);
    parseWhole(field(Field::FrameStep), frameStep);
    // The film's frame rate: a number above 0, at most 1000.
    FieldText& rate = field(Field::FilmRate);
    const std::optional<double> r = parseNumber(rate.text);
    rate.rejected = !(r && *r > 0 && *r <= 1000);
    // A rejected rate leaves the last accepted one in force and only marks the field.
    if (!rate.rejected) converter_.settings.filmRate = *r;
}

// convertFrame calls this for every frame, so edits to these controls during a run count from the
// next frame. Unlike the settings fields, these whole numbers have no remembered value: a text
// that cannot be read counts as 0.
FrameSettings WindowModel::readFrameSettings() const {
    FrameSettings f;
    f.mode16 = mode16Box.checked;
    f.offsetB = parseIntegerOrZero(text(Field::OffsetBlue));
    f.offsetR = parseIntegerOrZero(text(Field::OffsetRed));
    f.offsetG = parseIntegerOrZero(text(Field::OffsetGreen));
    f.maxChrs = parseIntegerOrZero(text(Field::CellBudget));
    f.bright = brightSettingOfItem(brightChoice.itemIndex);
    f.updatePreviews = previewsBox.checked;
    f.digitCount = text(Field::DigitCount);
    return f;
}

// ---- Start-up and run control ----------------------------------------------------

void WindowModel::startUp() {
    startedUp_ = true;
    converter_.settings.filmPath = text(Field::FilmPath);
    // The window is opened to its full extent before parsing, because a bound is tested against
    // the opposite one: with 0 to 5 in force, a left text of 10 would be rejected.
    converter_.settings.window.right = 31;
    converter_.settings.window.bottom = 23;
    converter_.loadTables();
    standardsView = converter_.standardsPicture();
    ++standardsViewVersion;
    parseSettingsFields();
    parseFrameRangeFields();
    // Comes last because it can run the first preview, which needs the tables, the settings and
    // the frame range.
    applyPaths();
}

void WindowModel::settingsChanged() {
    parseSettingsFields();
    // During a run the parsed values still reach the converter's settings, but no preview is made:
    // it would reopen the streams and reset the converter to the first frame.
    if (startButton.enabled) preview();
}

void WindowModel::frameRangeChanged() {
    // tick reads lastFrame and frameStep afresh, so an edit made during a run can move its end or
    // change its stride.
    parseFrameRangeFields();
    if (startButton.enabled) preview();
}

// Typing a path changes only the text; the converter keeps its old film path until applyPaths
// runs.
void WindowModel::pathEdited() { applyButton.enabled = true; }

void WindowModel::pathKeyDown(Field, int key) {
    if (key == 13) applyPaths();
}

void WindowModel::applyPaths() {
    converter_.settings.filmPath = text(Field::FilmPath);
    // Replaces whatever sound file was named before: film path "clip" gives "clip.wav". Callers
    // that want another sound file must set it afterwards, as applySettings does.
    setText(Field::SoundFile, converter_.settings.filmPath + ".wav");
    if (startButton.enabled) preview();
    // Done last, so that a path event raised by setText above cannot leave the button enabled.
    applyButton.enabled = false;
}

// What is worth telling about the sound file (silence and why, a file cut
// short, a conversion) is told once per name and finding, not at every
// preview; the line is repeated in the pane only after Start has cleared it.
void WindowModel::openSound() {
    converter_.openSound(text(Field::SoundFile));
    const std::string& line = converter_.soundNotice();
    if (line.empty()) {
        // Once the sound file gives nothing to report, the memory is reset, and the same finding
        // is announced anew if it comes back.
        soundNoticeGiven_ = false;
        return;
    }
    if (!soundNoticeGiven_ || soundNoticeLine_ != line) {
        reportPane.add(line);
        notices.push_back({Notice::Warning, line});
        soundNoticeGiven_ = true;
        soundNoticeLine_ = line;
    } else if (soundNoticePaneGeneration_ != reportPane.generation) {
        reportPane.add(line);  // Start cleared the pane; the notice was given already
    }
    // Recorded after any line was added, so a later call finds a different generation only if the
    // pane has changed its generation since.
    soundNoticePaneGeneration_ = reportPane.generation;
}

StreamSettings WindowModel::streamDescription() const {
    StreamSettings s;
    s.mode16 = mode16Box.checked;
    // The bounds come from the parsed settings and not the texts, so a rejected bound is described
    // by the value actually in use.
    const CellWindow& w = converter_.settings.window;
    s.windowLeft = w.left;
    s.windowRight = w.right;
    s.windowTop = w.top;
    s.windowBottom = w.bottom;
    s.bright = brightSettingOfItem(brightChoice.itemIndex);
    s.frames = converter_.counters.outputFrames;
    s.firstFrame = firstFrame;
    s.lastFrame = lastFrame;
    s.frameStep = frameStep;
    return s;
}

void WindowModel::showStatus() {
    const Converter::StatusLines& s = converter_.status();
    bytesLabel.caption = s.bytes;
    cellsPerFrameLabel.caption = s.cellsPerFrame;
    frameLabel.caption = s.frames;
}

void WindowModel::convertFrame() {
    // tick returns at once while this is set, so a timer event that arrives during a conversion
    // cannot begin a second frame inside the first.
    busy = true;
    converter_.convertFrame(readFrameSettings());
    showStatus();
    busy = false;
}

void WindowModel::chooseStandardLayout() {
    if (mode16Box.checked) return;
    const bool blackAndWhite = brightSettingOfItem(brightChoice.itemIndex) == BrightSetting::BlackWhite;
    // A false result leaves the picture and its version alone; the version moves only together
    // with a new picture.
    if (!converter_.chooseStandardLayout(blackAndWhite)) return;
    standardsView = converter_.standardsPicture();
    ++standardsViewVersion;
}

// A preview is a run of one frame whose streams stay in memory: the working
// folder keeps the streams of the last run.
void WindowModel::preview() {
    chooseStandardLayout();
    // An earlier failure must be cleared first, or the test below would skip the conversion.
    converter_.clearFailure();
    openSound();
    converter_.openStreams(true);
    converter_.resetRun(firstFrame);
    if (!converter_.failed()) convertFrame();
    // The streams are closed even when opening or converting failed, and the arguments are read
    // only now, after the frame has been counted.
    converter_.closeStreams(streamDescription());
    busy = false;
    if (converter_.failed()) reportPane.add(converter_.failure());
    checkFilm();
}

void WindowModel::startOrStop() {
    // tick also calls this to end a run; Start is disabled then, so it reaches stopRun without any
    // question being asked.
    if (startButton.enabled) {
        if (confirmStart()) startRun();
    } else {
        stopRun();
    }
}

void WindowModel::startRun() {
    chooseStandardLayout();
    replaceAgreed_ = folderKey(workDir());  // from now on the folder's streams are this window's
    runStarted_ = std::chrono::steady_clock::now();
    summaryPane.clear();
    summaryPane.add("Converting from frame " + std::to_string(firstFrame) + ": writing the streams to " +
                    shownPath(workDir()) + " (Stop or Escape ends the run)");
    // Cleared before openSound, so that a remark on the sound file lands in the new report and is
    // not wiped from it.
    reportPane.clear();
    converter_.clearRunTotals();
    converter_.clearFailure();
    openSound();
    // A failure here is not handled on the spot: the timer still starts, and the first tick sees
    // the failure and ends the run through stopRun, which reports it.
    converter_.openStreams();
    converter_.resetRun(firstFrame);
    startButton.enabled = false;
    stopButton.enabled = true;
    timer.enabled = true;
}

void WindowModel::stopRun() {
    // Stopped before anything else, so no further tick is requested while the run is being closed.
    timer.enabled = false;
    startButton.enabled = true;
    stopButton.enabled = false;
    converter_.closeStreams(streamDescription());
    runReport();
    busy = false;
    // Has to be added before finishRun, which writes the pane's lines to the report file.
    if (converter_.failed()) reportPane.add("run stopped: " + converter_.failure());
    finishRun();
}

void WindowModel::runReport() {
    const bool attributeMode = !mode16Box.checked;
    for (std::string& line : converter_.runReport(attributeMode, standardsView)) reportPane.add(std::move(line));
    if (attributeMode) ++standardsViewVersion;
}

void WindowModel::tick() {
    if (busy) return;
    if (converter_.failed()) {  // opening the streams failed: nothing to convert
        startOrStop();
        return;
    }
    convertFrame();
    // The current frame is not advanced here, so after a missing or failed frame it still names
    // the one that ended the run.
    if (converter_.failed() || !converter_.frameFound()) {
        startOrStop();
        return;
    }
    // Step in 64 bits: a frame number past the 32-bit range ends the run.
    int32_t& current = converter_.currentFrame;
    // With current 8, step 3 and last frame 10, next is 11 and the run ends. A step of 0 repeats
    // the same frame, and a negative step counts down until a frame is missing or the 32-bit
    // minimum is passed.
    const int64_t next = static_cast<int64_t>(current) + frameStep;
    // The first test also catches a number above the 32-bit range, since lastFrame itself is a
    // 32-bit value.
    if (next > lastFrame || next < std::numeric_limits<int32_t>::min()) {
        // Clamped before narrowing: 2147483000 plus a step of 1000 is stored as 2147483647 instead
        // of wrapping to a negative number.
        current = static_cast<int32_t>(std::clamp<int64_t>(next, std::numeric_limits<int32_t>::min(),
                                                           std::numeric_limits<int32_t>::max()));
        startOrStop();
        return;
    }
    current = static_cast<int32_t>(next);
}

// ---- Video films ---------------------------------------------------------------------

void WindowModel::openVideo(const std::string& path) {
    // A file with a problem leaves the film path and the current preview untouched.
    if (const std::string problem = videoFileProblem(path); !problem.empty()) {
        reportPane.add(problem);
        notices.push_back({Notice::Error, problem});
        return;
    }
    // Setting the text alone would only mark the path as edited; applyPaths makes it the
    // converter's film and names its sound file.
    setText(Field::FilmPath, path);
    applyPaths();
}

void WindowModel::setFrameFit(FrameFit fit) {
    if (converter_.settings.fit == fit) return;
    converter_.settings.fit = fit;
    settingsChanged();
}

// ---- Around the conversion -----------------------------------------------------

bool WindowModel::confirmStart() {
    // Without a question handler nothing is asked and the start goes ahead.
    if (!ask) return true;
    // Looked up again because files may have come or gone since the last preview.
    checkFilm();
    const std::string dir = shownPath(workDir());
    if (!filmProblem.caption.empty() &&
        !ask(filmProblem.caption + ".\nA run now converts nothing and leaves empty streams in " + dir +
             ".\nStart anyway?"))
        return false;
    if (endlessStep() && !endlessAgreed_) {
        if (!ask("The frame step is 0: the run converts frame " + std::to_string(firstFrame) +
                 " again and again until you press Stop (or Escape).\nStart?"))
            return false;
        endlessAgreed_ = true;
    }
    // Compared by key, so a folder reached under another name is not asked about twice. startRun
    // stores the same key, which is why a second run in a folder replaces the first one's streams
    // without a question.
    if (folderKey(workDir()) != replaceAgreed_) {
        std::string held;
        for (const char* name : kStreamNames) {
            const std::optional<uintmax_t> size = fileSize(workDir() / name);
            if (!size) continue;
            held += (held.empty() ? "" : ", ") + std::string(name) + " (" + std::to_string(*size) + " bytes)";
        }
        // Streams that do not exist were skipped above, so a folder holding none of them raises no
        // question.
        if (!held.empty()) {
            if (!ask(dir + " already holds streams: " + held +
                     ".\nStart replaces them with the new run's. Go on?"))
                return false;
            replaceAgreed_ = folderKey(workDir());
        }
    }
    return true;
}

void WindowModel::checkFilm() {
    std::string& problem = filmProblem.caption;
    // An empty caption means that the first frame was found; confirmStart, openFilm and finishRun
    // rely on this.
    problem.clear();
    const FrameSettings frame = readFrameSettings();
    const FrameLookup found = converter_.frameSource().find(firstFrame, converter_.settings, frame);
    if (found.status == FrameLookup::Found) return;
    if (found.status == FrameLookup::NotAFile) {
        problem = "The first frame " + found.name + " is not a file";
        return;
    }
    if (found.name.empty()) {
        problem = "No frame file name can be made: the digit count is '" + frame.digitCount + "', not 3 to 6";
        return;
    }
    problem = "First frame not found: there is no file " + found.name;
    const std::string& path = converter_.settings.filmPath;
    std::error_code ec;
    const fs::path folder = fs::path(found.name).parent_path();
    // The usual mistake is to give a whole frame file name as the path, so this hint comes before
    // the folder and digit count are looked into.
    if (endsWithNoCase(path, ".bmp")) {
        problem += " (the film path is the frame file name without its number and .bmp)";
    } else if (!folder.empty() && !fs::is_directory(folder, ec)) {
        problem += " (there is no folder " + folder.string() + ")";
    } else {
        // Tries the other digit counts in rising order and names the first that fits: with a count
        // of 4 and only a three-digit file present, the hint says 3.
        for (const char* digits : {"3", "4", "5", "6"}) {
            if (digits == frame.digitCount) continue;
            const std::string other = frameFileName(path, digits, firstFrame);
            if (!other.empty() && fs::is_regular_file(other, ec)) {
                problem += std::string(" (") + other + " is there: the digit count is " + digits + ")";
                break;
            }
        }
    }
}

// The run's summary and files: report.txt (the report pane's lines, as the
// batch converter writes them), standards.png in attribute mode, and
// summary.txt naming every file written with its size.
void WindowModel::finishRun() {
    // Taken before the files below are written, so their writing time is not counted in the run.
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - runStarted_).count();
    const bool mode16 = mode16Box.checked;
    summaryPane.clear();
    if (converter_.failed()) summaryPane.add("The run stopped: " + converter_.failure());
    if (converter_.counters.idealFrames == 0) {
        checkFilm();
        summaryPane.add("No frame converted" +
                        (filmProblem.caption.empty() ? std::string() : ": " + filmProblem.caption));
    }
    RunSummary summary = converter_.summary(mode16);
    summary.seconds = seconds;
    // True only while the budget field still holds the fitted number: after a fit of 120, editing
    // the text to 130 drops the claim.
    summary.budgetFitted =
        mode16 && fittedBudget_ && *fittedBudget_ == parseIntegerOrZero(text(Field::CellBudget));
    std::vector<std::string> lines;
    if (!writeRunFiles) {
        lines = summaryLines(summary);
    } else {
        const fs::path dir = fs::absolute(workDir()).lexically_normal();
        std::string err;
        // Written before the summary, which lists the files with their sizes. If this fails, the
        // error is shown and the summary is still attempted.
        if (!writeReportFiles(dir, reportPane.lines, mode16 ? nullptr : &standardsView, err)) {
            summaryPane.add(err);
            notices.push_back({Notice::Error, err});
        }
        std::string summaryErr;
        lines = writeRunSummary(dir, summary, {}, summaryErr);
        if (!summaryErr.empty()) {
            summaryPane.add(summaryErr);
            notices.push_back({Notice::Error, summaryErr});
        }
    }
    for (std::string& l : lines) summaryPane.add(std::move(l));
}

bool WindowModel::chooseWorkDir(const fs::path& dir, std::string& err) {
    std::error_code ec;
    if (running()) {
        err = "a run is going on: stop it first";
        return false;
    }
    if (!fs::is_directory(dir, ec)) {
        err = shownPath(dir) + " is not a folder";
        return false;
    }
    setWorkDir(dir);
    // The tables belong to the folder: read them as start-up does.
    converter_.loadTables();
    standardsView = converter_.standardsPicture();
    ++standardsViewVersion;
    // The consent to replace streams belonged to the former folder, so choosing that folder again
    // later asks once more.
    replaceAgreed_.clear();
    preview();
    return true;
}

bool WindowModel::openFilm(const fs::path& frameFile, std::string& err) {
    if (running()) {
        err = "a run is going on: stop it first";
        return false;
    }
    const std::string name = frameFile.filename().string();
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".bmp") != 0) {
        err = shownPath(frameFile) + " is not a frame file: frame file names end in \".bmp\" (in small letters)";
        return false;
    }
    const std::string stem = name.substr(0, name.size() - 4);
    size_t digits = 0;
    // Counts digits back from the end of the stem: "clip0012.bmp" has 4, which gives the path
    // prefix "clip" and the digit count 4.
    while (digits < stem.size() && std::isdigit(static_cast<unsigned char>(stem[stem.size() - 1 - digits])))
        ++digits;
    if (digits < 3) {
        err = shownPath(frameFile) + " is not a frame file: its name ends in " + std::to_string(digits) +
              " digit(s) before .bmp, and frame numbers have 3 to 6";
        return false;
    }
    // "clip12345678.bmp" has 8 digits, so 6 are kept as the number and the prefix becomes
    // "clip12".
    digits = std::min<size_t>(digits, 6);  // longer numbers keep their leading digits in the path
    const fs::path folder = fs::absolute(frameFile).parent_path();
    const std::string prefix = (folder / stem.substr(0, stem.size() - digits)).string();
    setText(Field::FilmPath, prefix);
    setText(Field::DigitCount, std::to_string(digits));
    applyPaths();
    // applyPaths has just run a preview, and its film check filled or cleared this caption.
    if (filmProblem.caption.empty()) return true;

    // The first frame is not there: start at the film's lowest frame number.
    const std::string lead = stem.substr(0, stem.size() - digits);
    std::optional<int64_t> lowest;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
        const std::string n = e.path().filename().string();
        // The exact length is tested first, which keeps the offsets in the later comparisons and
        // in substr within the name.
        if (n.size() != lead.size() + digits + 4 || n.compare(0, lead.size(), lead) != 0 ||
            n.compare(n.size() - 4, 4, ".bmp") != 0)
            continue;
        const std::string number = n.substr(lead.size(), digits);
        if (!std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
        // The number is known to be 3 to 6 plain digits here, so stoll can neither throw nor
        // overflow.
        const int64_t v = std::stoll(number);
        if (!lowest || v < *lowest) lowest = v;
    }
    if (lowest) setText(Field::FirstFrame, std::to_string(*lowest));
    return true;
}

WindowSettings WindowModel::windowSettings() const {
    WindowSettings s;
    // Texts are saved as typed, including those marked as rejected, and in table order.
    for (int i = 0; i < kFieldCount; ++i) s.texts.emplace_back(static_cast<Field>(i), fields[i].text);
    s.mode16 = mode16Box.checked;
    s.previews = previewsBox.checked;
    s.bright = brightChoice.itemIndex;
    s.fit = converter_.settings.fit;
    return s;
}

bool WindowModel::applySettings(const WindowSettings& s) {
    if (running()) return false;
    std::optional<std::string> sound;
    // Texts are written straight into the fields, because setText would run a preview for each
    // change with the settings only half applied. The sound file is held back, since applyPaths
    // overwrites it.
    for (const auto& [f, text] : s.texts) {
        if (f == Field::SoundFile) sound = text;
        else field(f).text = text;
    }
    if (s.mode16) mode16Box.checked = *s.mode16;
    if (s.previews) previewsBox.checked = *s.previews;
    if (s.bright) brightChoice.itemIndex = *s.bright;
    if (s.fit) converter_.settings.fit = *s.fit;
    // Reset by hand because the step may have changed without passing through onFieldChanged.
    endlessAgreed_ = false;
    // As start-up: what earlier previews and runs left in the screens and the
    // 16-colour coder goes (the first frames of a run are coded against it),
    // the tables are read again, the full window, then every field parsed in
    // order.
    {
        const auto freshScreens = std::make_unique<ScreenModel>();
        converter_.screenModel() = *freshScreens;
        const auto freshCoder = std::make_unique<Col16Coder>();
        converter_.col16Coder() = *freshCoder;
    }
    converter_.loadTables();
    standardsView = converter_.standardsPicture();
    ++standardsViewVersion;
    converter_.settings.window = CellWindow{};
    parseSettingsFields();
    parseFrameRangeFields();
    applyPaths();
    // Apply names the film's own sound file; the file's one comes after it.
    if (sound) setText(Field::SoundFile, *sound);
    return true;
}

BudgetFitRequest WindowModel::budgetFitRequest() const {
    BudgetFitRequest request;
    request.settings = converter_.settings;
    request.frame = readFrameSettings();
    request.firstFrame = firstFrame;
    request.lastFrame = lastFrame;
    request.frameStep = frameStep;
    request.soundFile = text(Field::SoundFile);
    // The hook set in the constructor refers to this model and reads its error level fields when
    // called, so the request must not be used after the model is gone.
    request.levelCap = converter_.levelCapHook();
    return request;
}

BudgetFitResult WindowModel::fitBudgetToFilm(const BudgetFitCallback& progress) {
    BudgetFitResult result;
    if (running() || !mode16Box.checked) {
        result.error = running() ? "a run is going on" : "the budget steers 16-colour mode only";
        return result;
    }
    result = fitBudget(budgetFitRequest(), progress);
    if (result.found) {
        // Goes through setText, so the new budget raises the field's change event as a typed one
        // would.
        setText(Field::CellBudget, std::to_string(result.budget));
        // Remembered so that finishRun can tell a fitted budget from a typed one.
        fittedBudget_ = result.budget;
    }
    return result;
}

// Tells only whether the field matters in the present mode. Both fields are still read in either
// mode, so their texts are ready when the mode is switched.
bool WindowModel::fieldInEffect(Field f) const {
    switch (f) {
        case Field::Dither: return !mode16Box.checked;
        case Field::CellBudget: return mode16Box.checked;
        default: return true;
    }
}

}  // namespace zxreel
