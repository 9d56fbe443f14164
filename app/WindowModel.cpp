#include "app/WindowModel.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/NumberParse.h"

namespace zxreel {

WindowModel::WindowModel(ConverterOptions options) : converter_(".", options) {
    for (int i = 0; i < kFieldCount; ++i) fields[i].text = fieldInfo(static_cast<Field>(i)).initialText;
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
    field(f).text = std::move(newText);
    onFieldChanged(f);
}

void WindowModel::onFieldChanged(Field f) {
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
    if (parseWhole(field(Field::StandardErrorLevel), s.levels.standard)) s.levelFields.standard = s.levels.standard;
    if (parseWhole(field(Field::BadErrorLevel), s.levels.bad)) s.levelFields.bad = s.levels.bad;
    if (parseWhole(field(Field::GoodErrorLevel), s.levels.good)) s.levelFields.good = s.levels.good;
    parseWhole(field(Field::BadDelay), s.badDelay);
    parseWhole(field(Field::GoodDelay), s.goodDelay);
    parseWhole(field(Field::PixelsDelay), s.pixelsDelay);
    {
        FieldText& f = field(Field::Dither);
        if (auto d = parseNumber(f.text)) {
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
    if (!rate.rejected) converter_.settings.filmRate = *r;
}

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
    converter_.settings.filmPath = text(Field::FilmPath);
    converter_.settings.window.right = 31;
    converter_.settings.window.bottom = 23;
    converter_.loadTables();
    standardsView = converter_.standardsPicture();
    ++standardsViewVersion;
    parseSettingsFields();
    parseFrameRangeFields();
    applyPaths();
}

void WindowModel::settingsChanged() {
    parseSettingsFields();
    if (startButton.enabled) preview();
}

void WindowModel::frameRangeChanged() {
    parseFrameRangeFields();
    if (startButton.enabled) preview();
}

void WindowModel::pathEdited() { applyButton.enabled = true; }

void WindowModel::pathKeyDown(Field, int key) {
    if (key == 13) applyPaths();
}

void WindowModel::applyPaths() {
    converter_.settings.filmPath = text(Field::FilmPath);
    setText(Field::SoundFile, converter_.settings.filmPath + ".wav");
    if (startButton.enabled) preview();
    applyButton.enabled = false;
}

// What is worth telling about the sound file (silence and why, a file cut
// short, a conversion) is told once per name and finding, not at every
// preview; the line is repeated in the pane only after Start has cleared it.
void WindowModel::openSound() {
    converter_.openSound(text(Field::SoundFile));
    const std::string& line = converter_.soundNotice();
    if (line.empty()) {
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
    soundNoticePaneGeneration_ = reportPane.generation;
}

StreamSettings WindowModel::streamDescription() const {
    StreamSettings s;
    s.mode16 = mode16Box.checked;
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
    busy = true;
    converter_.convertFrame(readFrameSettings());
    showStatus();
    busy = false;
}

void WindowModel::chooseStandardLayout() {
    if (mode16Box.checked) return;
    const bool blackAndWhite = brightSettingOfItem(brightChoice.itemIndex) == BrightSetting::BlackWhite;
    if (!converter_.chooseStandardLayout(blackAndWhite)) return;
    standardsView = converter_.standardsPicture();
    ++standardsViewVersion;
}

void WindowModel::preview() {
    chooseStandardLayout();
    converter_.clearFailure();
    openSound();
    converter_.openStreams();
    converter_.resetRun(firstFrame);
    if (!converter_.failed()) convertFrame();
    converter_.closeStreams(streamDescription());
    busy = false;
    if (converter_.failed()) reportPane.add(converter_.failure());
}

void WindowModel::startOrStop() {
    if (startButton.enabled) startRun();
    else stopRun();
}

void WindowModel::startRun() {
    chooseStandardLayout();
    reportPane.clear();
    converter_.clearRunTotals();
    converter_.clearFailure();
    openSound();
    converter_.openStreams();
    converter_.resetRun(firstFrame);
    startButton.enabled = false;
    stopButton.enabled = true;
    timer.enabled = true;
}

void WindowModel::stopRun() {
    timer.enabled = false;
    startButton.enabled = true;
    stopButton.enabled = false;
    converter_.closeStreams(streamDescription());
    runReport();
    busy = false;
    if (converter_.failed()) reportPane.add("run stopped: " + converter_.failure());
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
    if (converter_.failed() || !converter_.frameFound()) {
        startOrStop();
        return;
    }
    // Step in 64 bits: a frame number past the 32-bit range ends the run.
    int32_t& current = converter_.currentFrame;
    const int64_t next = static_cast<int64_t>(current) + frameStep;
    if (next > lastFrame || next < std::numeric_limits<int32_t>::min()) {
        current = static_cast<int32_t>(std::clamp<int64_t>(next, std::numeric_limits<int32_t>::min(),
                                                           std::numeric_limits<int32_t>::max()));
        startOrStop();
        return;
    }
    current = static_cast<int32_t>(next);
}

// ---- Video films ---------------------------------------------------------------------

void WindowModel::openVideo(const std::string& path) {
    if (const std::string problem = videoFileProblem(path); !problem.empty()) {
        reportPane.add(problem);
        notices.push_back({Notice::Error, problem});
        return;
    }
    setText(Field::FilmPath, path);
    applyPaths();
}

void WindowModel::setFrameFit(FrameFit fit) {
    if (converter_.settings.fit == fit) return;
    converter_.settings.fit = fit;
    settingsChanged();
}

}  // namespace zxreel
