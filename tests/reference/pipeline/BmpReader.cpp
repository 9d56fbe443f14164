// Reference build: no direct reader; every frame file goes through the
// general image reader.
#include "pipeline/BmpReader.h"

namespace zxreel {

bool decodePlainBmp24(const uint8_t*, size_t, Picture&) { return false; }

}  // namespace zxreel
