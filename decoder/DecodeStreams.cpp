#include "decoder/DecodeStreams.h"

#include "decoder/DecoderParts.h"

namespace zxreel {

uint8_t attributeOfCode(int code) { return static_cast<uint8_t>(code <= 54 ? code + 1 : code + 10); }

bool attributeChosen(uint8_t attr) {
    // The pairs the attribute choice tries: paper below ink within one bright
    // level, less the pairs that differ only in blue, that together cover
    // blue, red and green with a paper other than black, and red with green.
    static const std::array<bool, 256> chosen = [] {
        std::array<bool, 256> a{};
        for (int b = 0; b <= 1; ++b)
            for (int p = 8 * b; p <= 8 * b + 6; ++p)
                for (int q = p + 1; q <= 8 * b + 7; ++q) {
                    if ((p ^ q) == 1) continue;
                    if ((p & 7) != 0 && ((p | q) & 7) == 7) continue;
                    if ((p & 7) == 2 && (q & 7) == 4) continue;
                    a[p * 8 + (q & 7)] = true;
                }
        return a;
    }();
    return chosen[attr];
}

DecodeResult decodeStreams(const StreamBuffers& streams, const StreamSettings& settings, const DecodeTables& tables,
                           const FrameSink& sink) {
    DecodeResult r;
    if (!settings.windowValid())
        return detail::failWith(r, kStreamSettingsFileName, -1,
                                "the window " + std::to_string(settings.windowLeft) + "," +
                                    std::to_string(settings.windowRight) + "," + std::to_string(settings.windowTop) +
                                    "," + std::to_string(settings.windowBottom) +
                                    " is not inside the 32 x 24 cells of the screen");
    r = settings.mode16 ? detail::decodeCol16Stream(streams, settings, sink)
                        : detail::decodeAttrStreams(streams, settings, tables, sink);
    if (r.ok && !r.stopped && settings.frames && *settings.frames != r.frames)
        return detail::failWith(r, kStreamSettingsFileName, -1,
                                "the streams hold " + std::to_string(r.frames) + " frames, but the settings say frames=" +
                                    std::to_string(*settings.frames) + " (were the streams cut short or replaced?)");
    return r;
}

}  // namespace zxreel
