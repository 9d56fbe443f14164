// Fuzzes the field-text parsers, the settings parse of the window model and
// the parser of the stream settings file.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "app/MainForm.h"
#include "app/NumberParse.h"
#include "fuzz/FuzzCheck.h"
#include "streams/StreamSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    (void)zxreel::parseNumber(text);
    (void)zxreel::parseIntegerOrZero(text);
    if (auto v = zxreel::parseNumber(text)) {
        (void)zxreel::truncToInt32(*v);
        (void)zxreel::clampByte(*v * 128 + 128);
    }
    static auto form = std::make_unique<zxreel::MainForm>();
    // Spread the text over the settings fields, one field per line.
    size_t start = 0;
    int field = 0;
    for (size_t i = 0; i <= text.size() && field < zxreel::kEditCount; ++i) {
        if (i == text.size() || text[i] == '\n') {
            form->edit(static_cast<zxreel::Edit>(field++)).text = text.substr(start, i - start);
            start = i + 1;
        }
    }
    form->edSat1Change_pp();
    form->edFrmStepChange_pp();
    form->readFrameSettings();
    form->computeColourFactors();
    // The window invariant holds whatever the texts.
    ZXREEL_FUZZ_CHECK(0 <= form->windowLeft && form->windowLeft <= form->windowRight && form->windowRight <= 31 &&
                          0 <= form->windowTop && form->windowTop <= form->windowBottom && form->windowBottom <= 23,
                      "the window stays inside the screen");
    form->notices.clear();
    form->Memo1.lines.clear();

    // The same text as a stream settings file: what is accepted has a valid
    // window and reads back the same after being written out.
    zxreel::StreamSettings settings;
    std::string err;
    if (zxreel::parseStreamSettings(text, settings, err)) {
        ZXREEL_FUZZ_CHECK(settings.windowValid(), "accepted stream settings have a valid window");
        zxreel::StreamSettings again;
        ZXREEL_FUZZ_CHECK(zxreel::parseStreamSettings(zxreel::formatStreamSettings(settings), again, err) &&
                              again == settings,
                          "stream settings read back the same after being written");
    } else {
        ZXREEL_FUZZ_CHECK(!err.empty(), "a refused settings file is refused with a reason");
    }
    return 0;
}
