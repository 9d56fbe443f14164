#pragma once
// The window's behaviour without any widget: its controls as data, the parse
// rules of the fields, start-up, the one-frame previews, Start, Stop and the
// timer ticks of a run. It drives the converter (engine/Converter.h), which
// owns the conversion and its state. The Qt window binds widgets to this
// object; the batch converter and the tests drive it directly.
#include <QImage>
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/Controls.h"
#include "app/SettingsFile.h"
#include "engine/BudgetFit.h"
#include "engine/Converter.h"

namespace zxreel {

class WindowModel {
public:
    explicit WindowModel(ConverterOptions options = {});
    WindowModel(const WindowModel&) = delete;
    WindowModel& operator=(const WindowModel&) = delete;

    // ---- Controls -----------------------------------------------------------
    std::array<FieldText, kFieldCount> fields;
    FieldText& field(Field f) { return fields[static_cast<int>(f)]; }
    const FieldText& field(Field f) const { return fields[static_cast<int>(f)]; }
    const std::string& text(Field f) const { return field(f).text; }

    CheckBox mode16Box{"16col", true};
    CheckBox previewsBox{"", true};
    RadioGroup brightChoice{"Bright", {"off", "on", "auto", "b/w"}, 2};
    Button startButton{"Start", true};
    Button stopButton{"Stop", false};
    Button applyButton{"Apply", false};
    Timer timer;
    TextPane reportPane;
    // The plain summary of the last run (or what Start is doing), shown above
    // the report pane: summaryLines() of the run, preceded by what stopped it
    // when something did.
    TextPane summaryPane;
    Label frameLabel{"0"}, bytesLabel{"0"}, cellsPerFrameLabel{"0"};
    // Why the first frame cannot be converted ("" when it can): shown in red
    // beside the film path, naming the file looked for.
    Label filmProblem;
    // The standards picture with the report's use marks; the version changes
    // whenever it does.
    QImage standardsView;
    uint64_t standardsViewVersion = 0;

    // Where the tables are read from and the streams written to.
    void setWorkDir(std::filesystem::path dir) { converter_.setWorkDir(std::move(dir)); }
    const std::filesystem::path& workDir() const { return converter_.workDir(); }

    // ---- What the window adds around the conversion ----------------------------
    // Asked before Start does something a user may not mean: replace streams
    // this window has not written, run a frame step of 0, or run without a
    // first frame. True goes on. Without a hook every answer is yes (the
    // batch converter is told on its command line).
    std::function<bool(const std::string& question)> ask;
    // Whether a run writes report.txt and summary.txt itself when it stops
    // (the batch converter writes its own).
    bool writeRunFiles = true;

    // Another working folder, after start-up and while no run is going on:
    // its tables (or the bundled ones, with a warning) as start-up reads
    // them, and a new preview. The folder must exist; otherwise returns false
    // and says why in `err`.
    bool chooseWorkDir(const std::filesystem::path& dir, std::string& err);
    // A film picked by one of its frame files: the film path and the digit
    // count from the file's name, then Apply (which also names the sound file
    // beside the frames). When the first frame's file is not there, the first
    // frame becomes the lowest frame number of the film found in its folder.
    // On a name that cannot be a frame file, or during a run, returns false
    // and says why.
    bool openFilm(const std::filesystem::path& frameFile, std::string& err);
    // Every field text, both boxes and the bright choice, for a settings file.
    WindowSettings windowSettings() const;
    // Takes a settings file's texts and choices as start-up takes the
    // initial ones: the screens and the 16-colour coder as new, the tables
    // read again, the texts, one parse of every field from the full window,
    // then Apply (its preview), then the file's sound file when it names one.
    // A run from here writes what the batch converter writes for the same
    // file. Refused (false) while a run is going on.
    bool applySettings(const WindowSettings& s);
    // Whether a field, or the bright choice, changes anything in the current mode.
    bool fieldInEffect(Field f) const;
    bool brightInEffect() const { return !mode16Box.checked; }
    // The frame step in force is 0: a run converts the first frame until Stop.
    bool endlessStep() const { return startedUp_ && frameStep == 0; }

    // ---- Events, as the window delivers them ----------------------------------
    // Sets a field's text and raises its change event.
    void setText(Field f, std::string newText);
    // Sets a field's text before start-up, raising nothing.
    void presetText(Field f, std::string newText) { field(f).text = std::move(newText); }
    void mode16Clicked(bool checked);
    void previewsClicked(bool checked);
    void brightClicked(int index);
    void keyDown(Field f, int key);

    // ---- What the window does ---------------------------------------------------
    void startUp();
    void settingsChanged();      // a settings field, the bright choice or the mode changed
    void parseSettingsFields();  // every settings field, in the table's order
    void frameRangeChanged();
    void parseFrameRangeFields();
    void pathEdited();
    void pathKeyDown(Field sender, int key);
    void applyPaths();
    void startOrStop();  // "Start" and "Stop", and the end of a run
    void tick();         // one step of a run
    void preview();      // the current settings on frame `firstFrame` as a run of one frame
    void runReport();    // the report of the run that stopped, into the report pane
    bool running() const { return !startButton.enabled; }
    bool busy = false;   // a frame is being converted

    // The frame settings as the controls hold them now.
    FrameSettings readFrameSettings() const;
    // What a reader of the streams written now must know: the window, the
    // mode and the bright item as they stand, the frames the run counted in
    // the streams and the frame range.
    StreamSettings streamDescription() const;

    // ---- Video films (engine/VideoFilm.h, docs/video.md) ------------------------------
    // "Open video...": the film path becomes the video file and is applied
    // (the sound field follows; a preview when no run is going). A path that
    // names no file is refused with a message.
    void openVideo(const std::string& path);
    // How a video's frames are fitted into the picture; a change acts like a
    // settings field's (a preview when no run is going).
    FrameFit frameFit() const { return converter_.settings.fit; }
    void setFrameFit(FrameFit fit);

    // ---- A budget that keeps the film in step with its sound (engine/BudgetFit.h) -----
    // "Fit to film", 16-colour mode only: the largest cell budget whose streams
    // play no longer than the film plus one frame, searched by converting the
    // film in memory as a run from here would. On success the budget field
    // takes it, and the summary of a run with it says it was fitted.
    // `progress` is told of every frame and trial (false stops the search).
    // Refused (found false, with the reason) during a run or in attribute mode.
    BudgetFitResult fitBudgetToFilm(const BudgetFitCallback& progress = {});
    // What the search converts: the film as a run from here would convert it
    // (the settings and frame settings as they stand, the frame range, the
    // sound).
    BudgetFitRequest budgetFitRequest() const;

    // ---- Settings -----------------------------------------------------------------
    int32_t firstFrame = 0, lastFrame = 0, frameStep = 0;
    const CodingSettings& settings() const { return converter_.settings; }
    CodingSettings& settings() { return converter_.settings; }

    // ---- Messages -------------------------------------------------------------------
    // Warnings and errors, in order (the batch converter prints them).
    std::vector<Notice> notices;
    bool failed() const { return converter_.failed(); }
    const std::string& failure() const { return converter_.failure(); }

    Converter& converter() { return converter_; }
    const Converter& converter() const { return converter_; }

private:
    void onFieldChanged(Field f);
    bool confirmStart();
    void checkFilm();
    void finishRun();
    void openSound();
    void startRun();
    void stopRun();
    // Bundled standards in the layout of the bright setting (attribute mode),
    // and the standards view with them when they change.
    void chooseStandardLayout();
    void convertFrame();
    void showStatus();

    Converter converter_;
    // The working folder whose streams Start may replace without asking:
    // the user said yes, or the streams are this window's own.
    std::filesystem::path replaceAgreed_;
    bool endlessAgreed_ = false;  // until the frame step changes
    std::optional<int32_t> fittedBudget_;  // the budget "Fit to film" last chose
    bool startedUp_ = false;
    std::chrono::steady_clock::time_point runStarted_;
    // The last line said about the sound file (not found, converted, cut
    // short, ...) and the report pane's generation then: the notice is given
    // once per name and finding, and the line is repeated in the pane only
    // after Start has cleared it.
    bool soundNoticeGiven_ = false;
    std::string soundNoticeLine_;
    uint64_t soundNoticePaneGeneration_ = 0;
};

}  // namespace zxreel
