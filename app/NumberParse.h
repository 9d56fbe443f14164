#pragma once
// Locale-independent parsing of the field texts.
#include <cstdint>
#include <optional>
#include <string_view>

#include "image/Numbers.h"

namespace zxreel {

// A number: leading blanks, optional sign (which must be followed by more
// text), decimal digits, optional "." and fraction digits, optional exponent
// "e"/"E" with optional sign and at least one digit. Either digit run may be
// empty ("." and "e5" are 0). Out-of-range magnitudes become +-infinity or 0.
std::optional<double> parseNumber(std::string_view text);

// The "integer or 0" rule of the frame settings: leading blanks, then either
// an optional sign and decimal digits (value must fit in int32), or a
// hexadecimal number introduced by "$", "x", "X", "0x" or "0X" whose value
// fits in 32 bits and is taken as a signed pattern. Anything else gives 0.
int32_t parseIntegerOrZero(std::string_view text);

}  // namespace zxreel
