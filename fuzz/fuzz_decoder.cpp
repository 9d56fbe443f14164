// Fuzzes the stream decoder on buffers of any content, with any window,
// mode, bright setting and code table. Each stream is copied into a heap
// block of its own size, so that reading past the end of any of the three
// (not only the last) is caught.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "attrmode/DefaultTables.h"
#include "decoder/DecodeStreams.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzInputs.h"

using namespace zxreel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto in = splitDecoderInput(data, size);
    if (!in) return 0;
    static const DecodeTables shipped = makeDecodeTables(makeDefaultCodeTable(), {});
    DecodeTables own;
    if (in->hasCodeTable) own = makeDecodeTables(in->codeTable, shipped.standards);
    const DecodeTables& tables = in->hasCodeTable ? own : shipped;

    const std::vector<uint8_t> bytes(in->bytes.begin(), in->bytes.end());
    const std::vector<uint8_t> attrs(in->attrs.begin(), in->attrs.end());
    const std::vector<uint8_t> stands(in->stands.begin(), in->stands.end());
    StreamBuffers b;
    b.bytes = bytes;
    b.attrs = attrs;
    b.stands = stands;

    const StreamSettings& s = in->settings;
    int64_t seen = 0;
    const auto result = decodeStreams(b, s, tables, [&](const DecodedFrame& f) {
        ZXREEL_FUZZ_CHECK(f.index == seen, "frames come in order");
        ZXREEL_FUZZ_CHECK(f.shown != nullptr, "every frame has a picture");
        ZXREEL_FUZZ_CHECK(0 <= f.cellsSent && f.cellsSent <= s.windowCells(), "a frame sends each window cell at most once");
        ZXREEL_FUZZ_CHECK(s.mode16 || f.cells != nullptr, "an attribute-mode frame has its cell model");
        ++seen;
        return true;
    });
    ZXREEL_FUZZ_CHECK(result.frames == seen, "the frame count is the frames handed out");
    ZXREEL_FUZZ_CHECK(!result.ok || !s.frames || *s.frames == result.frames, "a frame count in the settings is honoured");
    ZXREEL_FUZZ_CHECK(result.ok || !result.error.message.empty(), "a fault is reported with a message");
    ZXREEL_FUZZ_CHECK(result.sound.size() % kSoundBlockBytes == 0, "sound comes in whole blocks");
    return 0;
}
