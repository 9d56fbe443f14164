#pragma once
// The window's controls as plain data. The Qt window binds widgets to these;
// the batch converter and the tests drive them directly.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zxreel {

enum class Edit : int {
    edSat1, edBri1, edCon1, edStandartize, edStErrorLevel, edBadErrorLevel, edGoodErrorLevel,
    edBadDelay, edGoodDelay, edPixelsDelay, edDith, edXmin, edXmax, edYmin, edYmax,
    edFrmb, edFrme, edFrmStep,
    edPath, edWAV,
    EditR, EditG, EditB, edMaxChrs, edCifr,
    Count
};
constexpr int kEditCount = static_cast<int>(Edit::Count);

// What a change of the field's text calls.
enum class EditEvent { Settings, FrameRange, Path, None };

struct EditInfo {
    const char* name;     // control name
    const char* caption;  // label beside (or above) the field, "" when it has none
    const char* initialText;
    EditEvent event;
};

const EditInfo& editInfo(Edit e);
std::optional<Edit> editByName(std::string_view name);

struct EditField {
    std::string text;
    bool rejected = false;  // the text is not in force (not a number, or a bound that failed its test)
};

struct CheckBox {
    const char* caption;
    bool checked;
};

struct RadioGroup {
    const char* caption;
    std::vector<std::string> items;
    int itemIndex;  // -1: no selection
};

struct Button {
    const char* caption;
    bool enabled;
};

struct Timer {
    bool enabled = false;
    int interval = 10;  // milliseconds
};

struct Label {
    std::string caption;
};

// The multi-line report pane. `generation` changes when it is cleared, so a
// view that mirrors it knows to start again.
struct Memo {
    std::vector<std::string> lines;
    uint64_t generation = 0;
    void clear() { lines.clear(); ++generation; }
    void add(std::string line) { lines.push_back(std::move(line)); }
};

// Captions of labels that are not bound to a control's value.
inline constexpr const char* kWindowCaption = "zxreel";
inline constexpr const char* kBrightCaption = "Bright";
inline constexpr const char* kRefreshPixelsCaption = "pixels er.>";

}  // namespace zxreel
