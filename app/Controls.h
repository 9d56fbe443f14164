#pragma once
// The window's controls as plain data. The Qt window binds widgets to these;
// the batch converter and the tests drive them directly.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zxreel {

// The edit fields. The settings fields come first, in the order in which
// they are parsed.
enum class Field : int {
    Saturation, Brightness, Contrast, StandardLevel, StandardErrorLevel, BadErrorLevel, GoodErrorLevel,
    BadDelay, GoodDelay, PixelsDelay, Dither, WindowLeft, WindowRight, WindowTop, WindowBottom,
    FirstFrame, LastFrame, FrameStep,
    FilmPath, SoundFile,
    OffsetRed, OffsetGreen, OffsetBlue, CellBudget, DigitCount,
    FilmRate,
    Count
};
constexpr int kFieldCount = static_cast<int>(Field::Count);

// What a change of the field's text calls.
enum class FieldEvent { Settings, FrameRange, Path, None };

struct FieldInfo {
    const char* name;     // the field's name for users: --set, tooltips, settings files
    const char* caption;  // label beside (or above) the field, "" when it has none
    const char* initialText;
    FieldEvent event;
};

const FieldInfo& fieldInfo(Field f);
std::optional<Field> fieldByName(std::string_view name);

struct FieldText {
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
struct TextPane {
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
