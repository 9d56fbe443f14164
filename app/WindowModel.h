#pragma once
// The window's behaviour without any widget: its controls as data, the parse
// rules of the fields, start-up, the one-frame previews, Start, Stop and the
// timer ticks of a run. It drives the converter (engine/Converter.h), which
// owns the conversion and its state. The Qt window binds widgets to this
// object; the batch converter and the tests drive it directly.
#include <QImage>
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Controls.h"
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
    Label frameLabel{"0"}, bytesLabel{"0"}, cellsPerFrameLabel{"0"};
    // The standards picture with the report's use marks; the version changes
    // whenever it does.
    QImage standardsView;
    uint64_t standardsViewVersion = 0;

    // Where the tables are read from and the streams written to.
    void setWorkDir(std::filesystem::path dir) { converter_.setWorkDir(std::move(dir)); }
    const std::filesystem::path& workDir() const { return converter_.workDir(); }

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
    void openSound();
    void startRun();
    void stopRun();
    // Bundled standards in the layout of the bright setting (attribute mode),
    // and the standards view with them when they change.
    void chooseStandardLayout();
    void convertFrame();
    void showStatus();

    Converter converter_;
    // The last line said about the sound file (not found, converted, cut
    // short, ...) and the report pane's generation then: the notice is given
    // once per name and finding, and the line is repeated in the pane only
    // after Start has cleared it.
    bool soundNoticeGiven_ = false;
    std::string soundNoticeLine_;
    uint64_t soundNoticePaneGeneration_ = 0;
};

}  // namespace zxreel
