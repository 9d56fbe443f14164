// libFuzzer entry for the stream decoder: the first bytes choose the mode,
// the bright setting, the window and how the rest is split into bytes,
// attrs and stands. The decoder must end every input with a result or a
// StreamError, never by reading outside the buffers.
#include <cstddef>
#include <cstdint>

#include "attrmode/DefaultTables.h"
#include "decoder/DecodeStreams.h"

using namespace zxreel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8) return 0;
    static const DecodeTables tables = makeDecodeTables(makeDefaultCodeTable(), {});
    StreamSettings s;
    s.mode16 = data[0] & 1;
    s.bright = brightSettingOfItem(data[0] >> 1 & 3);
    s.windowLeft = data[1] % 32;
    s.windowRight = s.windowLeft + data[2] % (32 - s.windowLeft);
    s.windowTop = data[3] % 24;
    s.windowBottom = s.windowTop + data[4] % (24 - s.windowTop);
    const size_t rest = size - 7;
    const size_t attrsLen = (size_t{data[5]} * rest) / 256;
    const size_t standsLen = (size_t{data[6]} * (rest - attrsLen)) / 256;
    const uint8_t* p = data + 7;
    StreamBuffers b;
    b.attrs = {p, attrsLen};
    b.stands = {p + attrsLen, standsLen};
    b.bytes = {p + attrsLen + standsLen, rest - attrsLen - standsLen};
    int64_t seen = 0;
    decodeStreams(b, s, tables, [&](const DecodedFrame& f) {
        seen += f.cellsSent;
        return true;
    });
    return 0;
}
