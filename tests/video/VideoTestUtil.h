#pragma once
// Small videos for the video tests, made through the same libraries that
// read them, and helpers to read them back.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "video/VideoInput.h"
#include "video/VideoWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace zxreel::test {

// width x height pixels, 3 bytes each (blue, green, red), rows top first.
using Pixels = std::vector<uint8_t>;

inline bool haveEncoder(const char* name) { return avcodec_find_encoder_by_name(name) != nullptr; }

// Frame n of a busy picture: neighbouring pixels differ, and so does the
// same pixel in other frames.
inline Pixels busyFrame(int w, int h, int n) {
    Pixels f(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &f[(static_cast<size_t>(y) * w + x) * 3];
            p[0] = static_cast<uint8_t>(x * 3 + y * 7 + n * 17);
            p[1] = static_cast<uint8_t>((x ^ y) + n * 29);
            p[2] = static_cast<uint8_t>(x * y + n * 5);
        }
    return f;
}

// A frame of one colour that tells its index: blue = index, green = 255 - index.
inline Pixels indexFrame(int w, int h, int index) {
    Pixels f(static_cast<size_t>(w) * h * 3);
    for (size_t i = 0; i < f.size(); i += 3) {
        f[i] = static_cast<uint8_t>(index);
        f[i + 1] = static_cast<uint8_t>(255 - index);
        f[i + 2] = 128;
    }
    return f;
}
inline int indexOf(const Picture& p) { return p.pixel(0, 0)[0]; }

// What fit none makes of a frame: its top-left 256 x 192 pixels, black
// where it does not reach (as a BMP frame of that size gives).
inline Picture topLeft(const Pixels& f, int w, int h) {
    Picture p;
    for (int y = 0; y < std::min(h, kScreenHeight); ++y)
        std::copy_n(&f[static_cast<size_t>(y) * w * 3], std::min(w, kScreenWidth) * 3, p.row(y));
    return p;
}

// Lossless 24-bit video: FFV1 in Matroska.
inline VideoWriterSettings losslessSettings(int w, int h, int rate = 25, const char* pixelFormat = "bgr0") {
    VideoWriterSettings s;
    s.width = w;
    s.height = h;
    s.timeBaseDen = rate;
    s.pixelFormat = pixelFormat;
    return s;
}

// A typical lossy file: H.264 in MP4, B-frames, a key frame every 12 frames.
inline VideoWriterSettings h264Settings(int w, int h) {
    VideoWriterSettings s;
    s.container = "mp4";
    s.videoCodec = "libx264";
    s.pixelFormat = "yuv420p";
    s.width = w;
    s.height = h;
    s.keyInterval = 12;
    s.codecOptions = {{"preset", "fast"}, {"bf", "2"}};
    return s;
}

// Writes the video; the error, or "" when it was written.
inline std::string makeVideo(const std::string& path, const VideoWriterSettings& s, const std::vector<Pixels>& frames,
                             const std::vector<int64_t>& pts = {}, const std::vector<int16_t>& samples = {}) {
    std::string error;
    return writeVideo(path, s, frames, pts, samples, error) ? std::string() : error;
}

inline std::unique_ptr<VideoInput> openVideo(const std::string& path, FrameFit fit, FilmRate fps = {}) {
    VideoOptions o;
    o.fit = fit;
    o.fps = fps;
    std::string error;
    auto v = VideoInput::open(path, o, error);
    EXPECT_TRUE(v) << error;
    return v;
}

// Every frame of the film, read on from frame 0 until there is no such frame.
inline std::vector<Picture> readAll(VideoInput& v) {
    std::vector<Picture> frames;
    Picture p;
    std::string error;
    for (int64_t n = 0;; ++n) {
        const auto r = v.readFrame(n, p, error);
        if (r == VideoInput::Read::NoSuchFrame) break;
        if (r != VideoInput::Read::Frame) {
            ADD_FAILURE() << "frame " << n << ": " << error;
            break;
        }
        frames.push_back(p);
    }
    return frames;
}

inline std::vector<int16_t> readSound(SampleSource& s) {
    std::vector<int16_t> all, block(3000);
    for (size_t got; (got = s.fill(block.data(), block.size())) > 0;) all.insert(all.end(), block.begin(), block.begin() + got);
    return all;
}

}  // namespace zxreel::test
