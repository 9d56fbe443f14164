// Fuzzes the field-text parsers and the settings parse of the window model.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/MainForm.h"
#include "app/NumberParse.h"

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
    if (!(0 <= form->windowLeft && form->windowLeft <= form->windowRight && form->windowRight <= 31 &&
          0 <= form->windowTop && form->windowTop <= form->windowBottom && form->windowBottom <= 23))
        __builtin_trap();
    return 0;
}
