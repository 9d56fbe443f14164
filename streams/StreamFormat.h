#pragma once
// The framing of the "bytes" stream, shared by the writer and the decoder so
// that both always agree.
#include <cstdint>

namespace zxreel {

inline constexpr int kSoundBlockBytes = 2048;     // resampled sound bytes in one block
inline constexpr int kSoundBlockPeriod = 16384;   // a block may stand at each multiple of this
inline constexpr int kSoundRate = 17500;          // sound bytes per second
inline constexpr int kDataBlockBytes = 2048;      // 16-colour data block: 113 record halves + filler
inline constexpr int kRecordHalfBytes = 18;       // header, column, 16 packed bytes
inline constexpr int kFillerAt = 2034;            // 113 * 18: where the filler starts in a block
inline constexpr int kFillerBytes = 14;           // filler up to the next 2048
inline constexpr uint8_t kEndMarker = 255;        // the last byte of every closed "bytes"

}  // namespace zxreel
