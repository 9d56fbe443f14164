#include "app/MainForm.h"

namespace zxreel {

MainForm::MainForm() {
    for (int i = 0; i < kEditCount; ++i) edits[i].text = editInfo(static_cast<Edit>(i)).initialText;
    screenImage = &screenA_;
    otherScreenImage = &screenB_;
    lastRefresh = &refreshA_;
    otherLastRefresh = &refreshB_;
    shownB = &shownPlanes_[0];
    shownG = &shownPlanes_[1];
    shownR = &shownPlanes_[2];
    otherShownB = &shownPlanes_[3];
    otherShownG = &shownPlanes_[4];
    otherShownR = &shownPlanes_[5];
    // New 24-bit pictures start white; only the source picture's fill is black.
    resultImage.fill(255, 255, 255);
    screenA_.fill(255, 255, 255);
    screenB_.fill(255, 255, 255);
    image2Picture.fill(255, 255, 255);
}

MainForm::~MainForm() {
    sound.close();
    for (std::FILE* f : {bytesFile, standsFile, attrsFile})
        if (f) std::fclose(f);
}

void MainForm::warn(std::string text) {
    Memo1.add(text);
    notices.push_back({Notice::Warning, std::move(text)});
}

void MainForm::fail(std::string text) {
    if (failed) return;  // the first error is the one that stopped the work
    failed = true;
    failure = text;
    notices.push_back({Notice::Error, std::move(text)});
}

// ---- Events --------------------------------------------------------------

void MainForm::setText(Edit e, std::string newText) {
    if (edit(e).text == newText) return;  // an unchanged text raises no change event
    edit(e).text = std::move(newText);
    onEditChanged(e);
}

void MainForm::onEditChanged(Edit e) {
    switch (editInfo(e).event) {
        case EditEvent::Settings: edSat1Change(); break;
        case EditEvent::FrameRange: edFrmStepChange(); break;
        case EditEvent::Path: edPathChange(); break;
        case EditEvent::None: break;
    }
}

void MainForm::cb16Click(bool checked) {
    cb16.checked = checked;
    edSat1Change();
}

void MainForm::cbVIsualClick(bool checked) { cbVIsual.checked = checked; }

void MainForm::rgBrightClick(int index) {
    rgBright.itemIndex = index;
    edSat1Change();
}

void MainForm::keyDown(Edit e, int key) {
    if (editInfo(e).event == EditEvent::Path) edPathKeyDown(e, key);
}

// ---- Start-up and run control ------------------------------------------

void MainForm::FormCreate() {
    filmPath = text(Edit::edPath);
    windowRight = 31;
    windowBottom = 23;
    loadCodeTable();
    buildPopCount();
    // The pictures exist from construction on; only the source picture's
    // fill colour (black) matters for padding.
    loadStandards();
    edSat1Change_pp();
    edFrmStepChange_pp();
    btApplyPathClick();
}

void MainForm::init() {
    for (int cy = windowTop; cy <= windowBottom; ++cy)
        for (int cx = windowLeft; cx <= windowRight; ++cx) {
            (*lastRefresh)[cy][cx] = -100;
            (*otherLastRefresh)[cy][cx] = -100;
        }
    idealFrames = 0;
    outputFrames = 0;
    currentFrame = firstFrame;
    charsSent = 0;
    standardsSent = 0;
}

void MainForm::edSat1Change() {
    edSat1Change_pp();
    if (btStart.enabled) preview();
}

void MainForm::edFrmStepChange() {
    edFrmStepChange_pp();
    if (btStart.enabled) preview();
}

void MainForm::edPathChange() { btApplyPath.enabled = true; }

void MainForm::edPathKeyDown(Edit, int key) {
    if (key == 13) btApplyPathClick();
}

void MainForm::btApplyPathClick() {
    filmPath = text(Edit::edPath);
    setText(Edit::edWAV, filmPath + ".wav");
    if (btStart.enabled) preview();
    btApplyPath.enabled = false;
}

void MainForm::preview() {
    failed = false;
    failure.clear();
    openfiles();
    init();
    if (!failed) view();
    closefiles();
    busy = false;
    if (failed) Memo1.add(failure);
}

void MainForm::btStartClick() {
    if (btStart.enabled) startRun();
    else stopRun();
}

void MainForm::startRun() {
    holesStat.fill(0);
    Memo1.clear();
    pixTime = conversionTime = fileTime = componentsTime = visualTime = briTime = 0;
    failed = false;
    failure.clear();
    openfiles();
    init();
    btStart.enabled = false;
    btStop.enabled = true;
    Timer1.enabled = true;
}

void MainForm::stopRun() {
    Timer1.enabled = false;
    btStart.enabled = true;
    btStop.enabled = false;
    closefiles();
    runReport();
    busy = false;
    if (failed) Memo1.add("run stopped: " + failure);
}

void MainForm::Timer1Timer() {
    if (busy) return;
    if (failed) {  // opening the streams failed: nothing to convert
        btStartClick();
        return;
    }
    view();
    if (failed) {
        btStartClick();
        return;
    }
    if (!frameFound) {
        btStartClick();
        return;
    }
    // Step in 64 bits: a frame number past the 32-bit range ends the run.
    const int64_t next = static_cast<int64_t>(currentFrame) + frameStep;
    if (next > lastFrame || next < INT32_MIN) {
        currentFrame = static_cast<int32_t>(next > INT32_MAX ? INT32_MAX : (next < INT32_MIN ? INT32_MIN : next));
        btStartClick();
        return;
    }
    currentFrame = static_cast<int32_t>(next);
}

}  // namespace zxreel
