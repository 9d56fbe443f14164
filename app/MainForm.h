#pragma once
// The main window's behaviour: its controls as data, the settings, the run
// control and the whole conversion state. Nothing here knows about widgets;
// the Qt window and the batch converter both drive this object.
//
// The methods are defined in the folder of the subsystem they belong to:
//   app/       settings, start-up and run control
//   pipeline/  the frame driver `view`, frame files, colour adjustment
//   attrmode/  attribute choice, pixel decision, standards, refresh, streams
//   col16/     quantiser, flat cells, change list and budget, records, swap
//   streams/   output files, stream framing, sound
//   report/    the run report
#include <QImage>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/Controls.h"
#include "pipeline/Picture.h"
#include "streams/SoundResampler.h"

namespace zxreel {

// Something the user must be told outside the report pane as well (the batch
// converter prints these on stderr).
struct Notice {
    enum Kind { Warning, Error } kind;
    std::string text;
};

class MainForm {
public:
    MainForm();
    ~MainForm();
    MainForm(const MainForm&) = delete;
    MainForm& operator=(const MainForm&) = delete;

    // ---- Controls -------------------------------------------------------
    std::array<EditField, kEditCount> edits;
    EditField& edit(Edit e) { return edits[static_cast<int>(e)]; }
    const EditField& edit(Edit e) const { return edits[static_cast<int>(e)]; }
    const std::string& text(Edit e) const { return edit(e).text; }

    CheckBox cb16{"16col", true};
    CheckBox cbVIsual{"", true};
    RadioGroup rgBright{"Bright", {"off", "on", "auto", "b/w"}, 2};
    Button btStart{"Start", true};
    Button btStop{"Stop", false};
    Button btApplyPath{"Apply", false};
    Timer Timer1;
    Memo Memo1;
    Label lbFrame{"0"}, Label1{"0"}, Label17{"0"};

    // Image views. Image2: source preview, Image4: screen preview,
    // Image1: the standards picture with the report's marks. The versions
    // change whenever a picture changes, so a view knows when to redraw.
    Picture image2Picture;
    Picture image4Picture;
    bool image4HasPicture = false;
    QImage image1Picture;
    uint64_t image2Version = 0, image4Version = 0, image1Version = 0;

    // Where the tables are read from and the streams written to.
    std::filesystem::path workDir = ".";

    // ---- Events, as the window delivers them ----------------------------
    // Sets a field's text and raises its change event.
    void setText(Edit e, std::string newText);
    // Sets a field's text before start-up, raising nothing.
    void presetText(Edit e, std::string newText) { edit(e).text = std::move(newText); }
    void cb16Click(bool checked);
    void cbVIsualClick(bool checked);
    void rgBrightClick(int index);
    void keyDown(Edit e, int key);

    // ---- Handlers and methods with the window's own names ---------------
    void FormCreate();
    void init();
    void edSat1Change();
    void edSat1Change_pp();
    void edFrmStepChange();
    void edFrmStepChange_pp();
    void edPathChange();
    void edPathKeyDown(Edit sender, int key);
    void btApplyPathClick();
    void btStartClick();
    void Timer1Timer();
    void preview();
    void view();
    bool running() const { return !btStart.enabled; }

    // ---- Messages -------------------------------------------------------
    std::vector<Notice> notices;
    void warn(std::string text);  // report pane + notice
    // An error that stops the run or preview in progress; the report pane
    // gets the text when the run or preview has ended.
    void fail(std::string text);
    bool failed = false;  // an error stopped the last run or preview
    std::string failure;

    // ---- Settings -------------------------------------------------------
    double saturation = 0, brightness = 0, contrast = 0;
    int32_t standardizeLevel = 0, stdErrorLevel = 0, badErrorLevel = 0, goodErrorLevel = 0;
    int32_t badDelay = 0, goodDelay = 0, pixelsDelay = 0;
    // The three error levels as last taken from their fields; the 16-colour
    // budget caps a doubled level by its field, and uses these when the
    // field's text is not a number at that moment.
    int32_t stdErrorLevelField = 0, badErrorLevelField = 0, goodErrorLevelField = 0;
    uint8_t ditherHigh = 0, ditherLow = 0;
    int32_t windowLeft = 0, windowRight = 31, windowTop = 0, windowBottom = 23;
    int32_t firstFrame = 0, lastFrame = 0, frameStep = 0;
    std::string filmPath;

    // Frame settings, read by `view` at the start of every frame.
    bool mode16 = false;
    int32_t offsetR = 0, offsetG = 0, offsetB = 0;
    int32_t maxChrs = 0;
    uint8_t brightFrom = 0, brightTo = 0, skipLimit = 0;
    void readFrameSettings();
    bool blackAndWhite() const { return brightTo < brightFrom; }

    // ---- Run state ------------------------------------------------------
    int32_t currentFrame = 0;
    int64_t idealFrames = 0, outputFrames = 0;
    int64_t charsSent = 0, standardsSent = 0;
    bool busy = false, frameFound = false;
    std::array<int64_t, 256> holesStat{};
    int64_t pixTime = 0, conversionTime = 0, fileTime = 0, componentsTime = 0, visualTime = 0, briTime = 0;

    // Refresh stamps of the screen being drawn and of the other screen
    // (exchanged by swapping the pointers).
    CellGrid<int64_t>* lastRefresh;
    CellGrid<int64_t>* otherLastRefresh;

    // ---- Pictures and planes --------------------------------------------
    Picture sourceImage, resultImage;
    Picture* screenImage;
    Picture* otherScreenImage;
    Plane targetB, targetG, targetR;
    Plane* shownB; Plane* shownG; Plane* shownR;
    Plane* otherShownB; Plane* otherShownG; Plane* otherShownR;

    // ---- Working state of one frame ---------------------------------------
    int32_t contrastFactor = 0, brightnessTerm = 0, saturationFactor = 0;
    CellGrid<uint8_t> attrMap{};
    uint8_t cellB[64]{}, cellG[64]{}, cellR[64]{};
    uint8_t cellPattern[8]{};
    uint8_t cellColour[64]{};
    int32_t changeError = 0, matchDistance = 0, matchIndex = 0;
    bool matchFlag = false;
    int32_t cellError = 0, flatColour = 0, flatError = 0;
    bool flatDiffers = false;
    int64_t cellAge = 0;
    int32_t skipRun = 0;

    // ---- Pipeline (pipeline/) -------------------------------------------
    std::string frameFileName(int32_t n) const;
    // Loads a frame file into sourceImage, cut or padded with black to
    // 256 x 192. On failure returns false and says why in `why`.
    bool loadFrame(const std::string& name, std::string& why);
    std::vector<uint8_t> frameFileBuffer;  // the frame file's bytes, kept from frame to frame
    void computeColourFactors();
    void adjustCell(int cx, int cy);
    // The driver's threads, scratch arrays and per-cell results
    // (pipeline/FrameEngine.h), made by the first frame.
    std::shared_ptr<class FrameEngine> frameEngine;

    // ---- Attribute mode (attrmode/) ---------------------------------------
    std::array<std::array<uint8_t, 9>, 256> standards{};
    std::array<uint8_t, 256> popCount{};
    std::array<int64_t, 256> standardUse{};
    std::array<uint8_t, 625> codeTable{};
    void loadCodeTable();
    void buildPopCount();
    void loadStandards();
    void chooseAttribute(int cx, int cy);
    void decidePixels(int cx, int cy);
    void matchStandard(int cx, int cy);
    bool decideRefresh(int cx, int cy);
    void sendAttrCell(int cx, int cy);  // the on-send steps of attribute mode
    void emitCell(int row, int column);
    void closeFrameRun();

    // ---- 16-colour mode (col16/) ----------------------------------------
    std::array<uint8_t, 32768> recordBuffer{};
    std::array<int32_t, 2001> recordOffset{}, recordError{}, recordErrorCopy{};
    std::array<int32_t, 2001> writeOrder{};  // entries in the order both passes take them
    int32_t changeCount = 0, recordFill = 0, writtenCount = 0;
    double budgetRatio = 0;
    bool overBudget = false;
    bool firstInPass = false;
    uint8_t lastCellValue = 0;  // low byte of the last cell value the pass left (filler byte)
    void quantiseCell(int cx, int cy);
    void findFlatColour(int cx, int cy);
    void appendChange(int cx, int cy);
    void adaptLevels();
    void writeChanges();
    void putRecordHalf(int entry, int pass);
    void swapScreens();

    // ---- Streams (streams/) ---------------------------------------------
    std::FILE* bytesFile = nullptr;
    std::FILE* standsFile = nullptr;
    std::FILE* attrsFile = nullptr;
    std::array<uint8_t, 100000> frameBuffer{};
    int32_t frameBufferLen = 0;
    int64_t streamBytes = 0;
    int64_t soundBlocks = 0;  // sound blocks put into "bytes" since openfiles
    SoundResampler sound;
    std::string outputError;  // first failure to create or write an output file since openfiles
    // The last line said about the sound file (not found, converted, cut
    // short, ...) and the report pane's generation then: the notice is given
    // once per name and finding, and the line is repeated in the pane only
    // after Start has cleared it.
    bool silentSoundReported = false;
    std::string silentSoundName;  // the whole line last said
    uint64_t silentSoundPaneGeneration = 0;
    void openfiles();
    void closefiles();
    void putStreamByte(uint8_t b) {
        frameBuffer[frameBufferLen++] = b;
        ++streamBytes;
    }
    void putAttrByte(uint8_t b);
    void putStandByte(uint8_t b);
    void flushFrameBuffer();
    void putSoundBlock();
    void soundBlockRule();
    void fillerRule();

    // ---- Report (report/) -----------------------------------------------
    void runReport();

private:
    CellGrid<int64_t> refreshA_{}, refreshB_{};
    Picture screenA_, screenB_;
    Plane shownPlanes_[6];
    void startRun();
    void stopRun();
    void onEditChanged(Edit e);
};

// Two lower-case hexadecimal digits.
std::string hexByte(uint8_t b);

}  // namespace zxreel
