#pragma once
// How the inputs of the table and decoder fuzz targets are laid out, shared
// by the targets and by the seed maker (so that a real conversion's streams
// can be packed into a seed).
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "format/StreamSettings.h"

namespace zxreel {

// ---- fuzz_tables ------------------------------------------------------------
// byte 0: which files the working folder gets (the flags below);
// bytes 1..4: n, little-endian; the next n bytes (fewer when the input ends
// first): the first part; the rest: the second part.
// The first part becomes code256.dat, the second 256most!.bmp and/or bits.
inline constexpr uint8_t kTablesCodeFile = 1;
inline constexpr uint8_t kTablesPictureFile = 2;
inline constexpr uint8_t kTablesBitsFile = 4;

struct TablesInput {
    uint8_t flags = 0;
    std::span<const uint8_t> first, second;
};

inline uint32_t readLe32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

inline std::optional<TablesInput> splitTablesInput(const uint8_t* data, size_t size) {
    if (size < 5) return std::nullopt;
    TablesInput in;
    in.flags = data[0];
    const size_t rest = size - 5;
    const size_t n = std::min<size_t>(readLe32(data + 1), rest);
    in.first = {data + 5, n};
    in.second = {data + 5 + n, rest - n};
    return in;
}

// ---- fuzz_decoder -----------------------------------------------------------
// byte 0: bit 0 16-colour mode, bits 1-2 the Bright item, bit 3 the frame
//         count is given, bit 4 a code table follows the header;
// bytes 1..4: window left, width - 1, top, height - 1 (each taken modulo
//         what still fits, so every value gives a valid window);
// bytes 5..6: the frame count, little-endian;
// bytes 7..10, 11..14: the lengths of "attrs" and "stands", little-endian
//         (cut to what the input holds);
// then 625 code-table bytes when bit 4 is set (a short table leaves the rest
// 0), "attrs", "stands", and the rest is "bytes".
inline constexpr uint8_t kDecoderMode16 = 1;
inline constexpr uint8_t kDecoderFramesGiven = 8;
inline constexpr uint8_t kDecoderCodeTable = 16;
inline constexpr size_t kDecoderHeader = 15;

struct DecoderInput {
    StreamSettings settings;
    bool hasCodeTable = false;
    std::array<uint8_t, 625> codeTable{};
    std::span<const uint8_t> bytes, attrs, stands;
};

inline std::optional<DecoderInput> splitDecoderInput(const uint8_t* data, size_t size) {
    if (size < kDecoderHeader) return std::nullopt;
    DecoderInput in;
    StreamSettings& s = in.settings;
    s.mode16 = data[0] & kDecoderMode16;
    s.bright = brightSettingOfItem(data[0] >> 1 & 3);
    s.windowLeft = data[1] % 32;
    s.windowRight = s.windowLeft + data[2] % (32 - s.windowLeft);
    s.windowTop = data[3] % 24;
    s.windowBottom = s.windowTop + data[4] % (24 - s.windowTop);
    if (data[0] & kDecoderFramesGiven) s.frames = int64_t{data[5]} | int64_t{data[6]} << 8;
    const uint8_t* p = data + kDecoderHeader;
    size_t rest = size - kDecoderHeader;
    if (data[0] & kDecoderCodeTable) {
        in.hasCodeTable = true;
        const size_t n = std::min<size_t>(625, rest);
        std::copy(p, p + n, in.codeTable.begin());
        p += n;
        rest -= n;
    }
    const size_t attrsLen = std::min<size_t>(readLe32(data + 7), rest);
    const size_t standsLen = std::min<size_t>(readLe32(data + 11), rest - attrsLen);
    in.attrs = {p, attrsLen};
    in.stands = {p + attrsLen, standsLen};
    in.bytes = {p + attrsLen + standsLen, rest - attrsLen - standsLen};
    return in;
}

// The input that splitDecoderInput reads back as these settings and streams.
inline std::vector<uint8_t> packDecoderInput(const StreamSettings& s, const std::array<uint8_t, 625>* codeTable,
                                             std::span<const uint8_t> bytes, std::span<const uint8_t> attrs,
                                             std::span<const uint8_t> stands) {
    std::vector<uint8_t> out(kDecoderHeader);
    int brightItem = 2;
    for (int i = 0; i < 4; ++i)
        if (brightSettingOfItem(i) == s.bright) brightItem = i;
    out[0] = static_cast<uint8_t>((s.mode16 ? kDecoderMode16 : 0) | brightItem << 1 |
                                  (s.frames ? kDecoderFramesGiven : 0) | (codeTable ? kDecoderCodeTable : 0));
    out[1] = static_cast<uint8_t>(s.windowLeft);
    out[2] = static_cast<uint8_t>(s.windowRight - s.windowLeft);
    out[3] = static_cast<uint8_t>(s.windowTop);
    out[4] = static_cast<uint8_t>(s.windowBottom - s.windowTop);
    const int64_t frames = s.frames.value_or(0);
    out[5] = static_cast<uint8_t>(frames);
    out[6] = static_cast<uint8_t>(frames >> 8);
    for (int b = 0; b < 4; ++b) {
        out[7 + b] = static_cast<uint8_t>(attrs.size() >> (8 * b));
        out[11 + b] = static_cast<uint8_t>(stands.size() >> (8 * b));
    }
    if (codeTable) out.insert(out.end(), codeTable->begin(), codeTable->end());
    out.insert(out.end(), attrs.begin(), attrs.end());
    out.insert(out.end(), stands.begin(), stands.end());
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

}  // namespace zxreel
