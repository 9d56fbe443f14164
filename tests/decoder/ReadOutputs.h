#pragma once
// Reading zxreel-play's timed outputs back: the delays of a GIF, the tracks
// of an MP4 (through FFmpeg's libraries), the table of picture times.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "tests/support/TestSupport.h"
#include "video/MediaFile.h"

namespace zxreel::test {

// The delay of every frame of a GIF, in hundredths of a second, from its
// graphic control extensions.
inline std::vector<int> gifDelays(const std::filesystem::path& file) {
    const std::vector<uint8_t> g = readFile(file);
    std::vector<int> delays;
    auto at = [&](size_t i) -> int {
        if (i >= g.size()) throw std::runtime_error("the GIF ends early");
        return g[i];
    };
    auto skipSubBlocks = [&](size_t& p) {
        while (at(p) != 0) p += static_cast<size_t>(at(p)) + 1;
        ++p;
    };
    size_t p = 13;
    if (at(10) & 0x80) p += size_t{3} << ((at(10) & 7) + 1);
    for (;;) {
        const int b = at(p++);
        if (b == 0x3B) break;
        if (b == 0x21) {
            if (at(p++) == 0xF9) delays.push_back(at(p + 2) | at(p + 3) << 8);
            skipSubBlocks(p);
        } else if (b == 0x2C) {
            const int flags = at(p + 8);
            p += 9;
            if (flags & 0x80) p += size_t{3} << ((flags & 7) + 1);
            ++p;  // LZW minimum code size
            skipSubBlocks(p);
        } else {
            throw std::runtime_error("unknown GIF block " + std::to_string(b));
        }
    }
    return delays;
}

// What the packets of an MP4 say about its two tracks.
struct Tracks {
    std::vector<int64_t> videoMs;  // each picture's time in milliseconds
    double videoEnd = 0, soundEnd = 0;  // seconds: the end of the last packet
    bool hasSound = false;
};

inline Tracks readTracks(const std::filesystem::path& file) {
    Tracks t;
    video::MediaOrigin origin;
    origin.name = file.filename().string();
    origin.path = file.string();
    video::MediaFile media;
    std::string error;
    if (!media.open(origin, 1 << 24, error)) {
        ADD_FAILURE() << error;
        return t;
    }
    AVFormatContext* fmt = media.format();
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(fmt, packet) >= 0) {
        const AVStream* st = fmt->streams[packet->stream_index];
        const double end = static_cast<double>(packet->pts + packet->duration) * av_q2d(st->time_base);
        if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            t.videoMs.push_back(av_rescale_q(packet->pts, st->time_base, AVRational{1, 1000}));
            t.videoEnd = std::max(t.videoEnd, end);
        } else if (st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            t.hasSound = true;
            t.soundEnd = std::max(t.soundEnd, end);
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    std::sort(t.videoMs.begin(), t.videoMs.end());
    return t;
}

// decoded-times.txt: the rows after the header, "frame offset seconds"; the
// end line has frame -1.
struct TimesRow {
    int64_t frame = 0, offset = 0;
    double seconds = 0;
};
inline std::vector<TimesRow> readTimesTable(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<TimesRow> rows;
    std::string line;
    bool header = false;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        if (!header) {
            EXPECT_EQ(line, "frame\toffset\tseconds");
            header = true;
            continue;
        }
        std::istringstream fields(line);
        std::string frame;
        TimesRow r;
        fields >> frame >> r.offset >> r.seconds;
        r.frame = frame == "end" ? -1 : std::stoll(frame);
        rows.push_back(r);
    }
    return rows;
}

}  // namespace zxreel::test
