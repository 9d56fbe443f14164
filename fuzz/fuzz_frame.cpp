// Fuzzes the decoding of a frame file into the 256 x 192 source picture.
#include <cstddef>
#include <cstdint>
#include <string>

#include "pipeline/FrameDecode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static zxreel::Picture picture;
    std::string why;
    (void)zxreel::decodeFramePicture(data, size, picture, why);
    return 0;
}
