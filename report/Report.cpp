// The run report: empty step until it lands.
#include "app/MainForm.h"

namespace zxreel {
void MainForm::runReport() {}
std::string hexByte(uint8_t b) {
    static const char* digits = "0123456789abcdef";
    return {digits[b >> 4], digits[b & 15]};
}
}  // namespace zxreel
