// Fuzzes the decoding of a frame file into the 256 x 192 source picture: the
// general decoder (any picture format, decided by content) and the direct
// reader of plain 24-bit BMPs that loading a frame tries first. Whatever the
// direct reader takes, the general decoder must take too and give the same
// picture, or a film would look different depending on which one read it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz/FuzzCheck.h"
#include "image/BmpReader.h"
#include "image/PictureFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static auto direct = std::make_unique<zxreel::Picture>();
    static auto general = std::make_unique<zxreel::Picture>();
    std::string why;
    // A picture that is not overwritten shows up in the comparison.
    direct->fill(1, 2, 3);
    general->fill(4, 5, 6);
    const bool taken = zxreel::decodePlainBmp24(data, size, *direct);
#if ZXREEL_FUZZ_FILL_CHECKS
    static auto again = std::make_unique<zxreel::Picture>();
    setFreshMemoryFill(0x55);
    const bool decoded = zxreel::decodeFramePicture(data, size, *general, why);
    setFreshMemoryFill(0xAA);
    std::string whyAgain;
    const bool decodedAgain = zxreel::decodeFramePicture(data, size, *again, whyAgain);
    setFreshMemoryFill(0);
    ZXREEL_FUZZ_CHECK(decoded == decodedAgain && (!decoded || *general == *again),
                      "a decoded frame does not depend on leftover memory");
#else
    const bool decoded = zxreel::decodeFramePicture(data, size, *general, why);
#endif
    ZXREEL_FUZZ_CHECK(decoded || !why.empty(), "a refused frame file is refused with a reason");
    ZXREEL_FUZZ_CHECK(!taken || decoded, "what the direct BMP reader takes, the general decoder takes too");
    ZXREEL_FUZZ_CHECK(!taken || *direct == *general, "the direct BMP reader and the general decoder give the same picture");
    return 0;
}
