// Faulty streams: each kind of fault gives its message at the right file and
// offset, and no cut or changed stream makes the decoder read outside its
// buffers or stop without a result.
#include <gtest/gtest.h>

#include <memory>

#include "tests/decoder/DecoderTestUtil.h"

using namespace zxreel;
using namespace zxreel::test;

namespace {

struct Streams {
    std::vector<uint8_t> bytes{}, attrs{}, stands{};
};

struct Fault {
    const char* name;
    Streams streams;
    StreamSettings settings;
    const char* file;
    int64_t offset;
    const char* message;  // a part of the message
};

void expectFault(const Fault& f, const DecodeTables& tables = testTables()) {
    const DecodeResult r = decodeAll(f.streams.bytes, f.streams.attrs, f.streams.stands, f.settings, tables).result;
    ASSERT_FALSE(r.ok) << f.name;
    EXPECT_EQ(r.error.file, f.file) << f.name << ": " << r.error.text();
    EXPECT_EQ(r.error.offset, f.offset) << f.name << ": " << r.error.text();
    EXPECT_NE(r.error.message.find(f.message), std::string::npos) << f.name << ": " << r.error.text();
}

const StreamSettings kWindow16 = settingsFor(true, 2, 29, 2, 21);
const StreamSettings kSmall = settingsFor(false, 2, 3, 4, 5);
const StreamSettings kBw3 = settingsFor(false, 0, 0, 0, 2, BrightSetting::BlackWhite);

std::array<uint8_t, 16> data() { return Col16Writer::flat(3); }

// 16-colour "bytes" made by a few calls on a writer.
std::vector<uint8_t> col16(const std::function<void(Col16Writer&)>& make, bool close = true) {
    Col16Writer w;
    make(w);
    return close ? w.finish() : w.out;
}

// Good streams of the three kinds.
Streams goodAttr() { return {{0, 1, 7, 124, 124, 124, 124, 124, 2, 2, 2, 2, 255}, {1, 115, 116, 56, 221, 12, 220}, {9, 0}}; }
Streams goodBw() { return {{124, 124, 124, 124, 0, 0, 0, 1, 255}, {0, 85, 170, 171, 255, 255, 86, 0}, {7, 3}}; }
Streams goodCol16(int cells) {
    Streams s;
    s.bytes = col16([&](Col16Writer& w) {
        std::vector<std::pair<int, int>> list;
        for (int i = 0; i < cells; ++i) list.emplace_back(2 + i / 20, 2 + i % 20);
        w.frame(list, [](size_t i, int pass) { return Col16Writer::flat(static_cast<int>(i + pass) % 16); });
        w.frame({{5, 5}}, [](size_t, int) { return data(); });
    });
    return s;
}

}  // namespace

TEST(MalformedStreams, Col16FaultsNameTheirPlace) {
    const std::vector<uint8_t> good = goodCol16(3).bytes;
    std::vector<uint8_t> extra = good;
    extra.push_back(0);
    std::vector<uint8_t> unmarked(good.begin(), good.end() - 1);
    std::vector<uint8_t> filler = goodCol16(120).bytes;
    filler[2048 + 2034 + 5] ^= 1;

    const Fault faults[] = {
        {"row 24", {col16([](Col16Writer& w) { w.rawHalf(128 + 24, 5, data()); })}, kWindow16, "bytes", 2048,
         "names row 24"},
        {"column 32", {col16([](Col16Writer& w) { w.rawHalf(128 + 5, 32, data()); })}, kWindow16, "bytes", 2049,
         "column 32"},
        {"outside window", {col16([](Col16Writer& w) { w.half(1, 5, 0, true, data()); })}, kWindow16, "bytes", 2048,
         "outside the window"},
        {"twice in pass 0",
         {col16([](Col16Writer& w) {
             w.half(5, 5, 0, true, data());
             w.half(5, 5, 0, false, data());
         })},
         kWindow16, "bytes", 2066, "the cell at column 5, row 5 is sent twice in pass 0 of frame 0"},
        {"pass 1 missing at the end", {col16([](Col16Writer& w) { w.half(5, 5, 0, true, data()); })}, kWindow16,
         "bytes", 2066, "its pass 1 is missing"},
        {"pass 1 missing before a frame",
         {col16([](Col16Writer& w) {
             w.half(5, 5, 0, true, data());
             w.half(6, 5, 0, true, data());
         })},
         kWindow16, "bytes", 2066, "a new frame begins after the 1 pass-0 halves of frame 0"},
        {"pass 1 for another cell",
         {col16([](Col16Writer& w) {
             w.half(5, 5, 0, true, data());
             w.half(6, 5, 0, false, data());
             w.half(6, 5, 1, true, data());
         })},
         kWindow16, "bytes", 2084, "is for the cell at column 5, row 6, but pass-0 half 0 was for the cell at column 5, row 5"},
        {"twice in pass 1",
         {col16([](Col16Writer& w) {
             w.half(5, 5, 0, true, data());
             w.half(6, 5, 0, false, data());
             w.half(5, 5, 1, true, data());
             w.half(5, 5, 1, false, data());
         })},
         kWindow16, "bytes", 2102, "is sent twice in pass 1"},
        {"pass 1 unmarked",
         {col16([](Col16Writer& w) {
             w.half(5, 5, 0, true, data());
             w.half(5, 5, 1, false, data());
         })},
         kWindow16, "bytes", 2066, "begins without the first-of-pass mark"},
        {"frame unmarked", {col16([](Col16Writer& w) { w.half(5, 5, 0, false, data()); })}, kWindow16, "bytes", 2048,
         "lacks the first-of-pass mark"},
        {"pass 1 first", {col16([](Col16Writer& w) { w.half(5, 5, 1, true, data()); })}, kWindow16, "bytes", 2048,
         "a pass-1 half begins the stream"},
        {"pass 1 longer than pass 0",
         {col16([](Col16Writer& w) {
             w.frame({{5, 5}}, [](size_t, int) { return data(); });
             w.half(5, 5, 1, false, data());
         })},
         kWindow16, "bytes", 2084, "pass 1 has more halves than pass 0"},
        {"pass 0 inside pass 1",
         {col16([](Col16Writer& w) {
             w.half(5, 5, 0, true, data());
             w.half(6, 5, 0, false, data());
             w.half(5, 5, 1, true, data());
             w.half(6, 5, 0, false, data());
         })},
         kWindow16, "bytes", 2102, "after 1 of the 2 pass-1 halves of frame 0: pass 1 is incomplete"},
        {"pass 1 cut short by the end",
         {col16([](Col16Writer& w) {
             w.half(5, 5, 0, true, data());
             w.half(6, 5, 0, false, data());
             w.half(5, 5, 1, true, data());
         })},
         kWindow16, "bytes", 2102, "the end marker follows 1 of the 2 pass-1 halves of frame 0: pass 1 is incomplete"},
        {"two marks in pass 1",
         {col16([](Col16Writer& w) {
             w.half(5, 5, 0, true, data());
             w.half(6, 5, 0, false, data());
             w.half(5, 5, 1, true, data());
             w.half(6, 5, 1, true, data());
         })},
         kWindow16, "bytes", 2102, "a second first-of-pass mark"},
        {"bytes after the end marker", {extra}, kWindow16, "bytes", static_cast<int64_t>(good.size()),
         "1 bytes follow the end marker"},
        {"no end marker", {unmarked}, kWindow16, "bytes", static_cast<int64_t>(unmarked.size()),
         "without the end marker"},
        {"short sound block", {std::vector<uint8_t>(100, 128)}, kWindow16, "bytes", 100,
         "inside the sound block that begins at offset 0"},
        {"short record half", {std::vector<uint8_t>(good.begin(), good.begin() + 2058)}, kWindow16, "bytes", 2058,
         "inside the record half that begins at offset 2048"},
        {"uneven filler", {filler}, kWindow16, "bytes", 2048 + 2034 + 5, "differs from the first filler byte"},
        {"attrs in 16-colour mode", {good, {1}, {}}, kWindow16, "attrs", 0, "a 16-colour conversion leaves it empty"},
        {"bad window", {good}, settingsFor(true, 5, 4, 0, 23), "zxreel-stream.txt", -1, "is not inside the 32 x 24"},
    };
    for (const Fault& f : faults) expectFault(f);
}

TEST(MalformedStreams, AttrFaultsNameTheirPlace) {
    auto with = [](Streams s, const std::function<void(Streams&)>& change) {
        change(s);
        return s;
    };
    const Streams g = goodAttr();
    const Fault faults[] = {
        {"skip past the frame", with(g, [](Streams& s) { s.attrs[4] = 224; }), kSmall, "attrs", 4,
         "code 224 skips 5 cells, but frame 1 has only 4 cells left"},
        {"two skips", with(g, [](Streams& s) { s.attrs = {220, 220, 1, 1}; }), kSmall, "attrs", 1,
         "follows another skip code"},
        {"attribute never chosen", with(g, [](Streams& s) { s.attrs[0] = 0; }), kSmall, "attrs", 0,
         "gives attribute 1 (paper 0, ink 1)"},
        {"bright attribute never chosen", with(g, [](Streams& s) { s.attrs[3] = 55; }), kSmall, "attrs", 3,
         "gives attribute 65 (paper 0, ink 1, bright)"},
        {"standard 0 with another attribute", with(g, [](Streams& s) { s.attrs[2] = 111; }), kSmall, "attrs", 2,
         "sends standard character 0 (stands offset 1)"},
        {"unused stands", with(g, [](Streams& s) { s.stands.push_back(4); }), kSmall, "stands", 2,
         "1 bytes that no attrs code asks for"},
        {"attrs cut in a frame", with(g, [](Streams& s) { s.attrs.resize(5); }), kSmall, "attrs", 5,
         "inside frame 1 (it begins at offset 4): its codes account for 2 of the window's 4 cells"},
        {"pattern codes cut", with(g, [](Streams& s) { s.bytes = {0, 1}; }), kSmall, "bytes", 2,
         "inside the pattern codes of the cell at column 2, row 4 in frame 0"},
        {"stands cut", with(g, [](Streams& s) { s.stands = {}; }), kSmall, "stands", 0,
         "the stream ends, but code 115 at attrs offset 1 sends the cell at column 2, row 5 in frame 0 as a standard"},
        {"pattern codes left over", with(g, [](Streams& s) { s.bytes.insert(s.bytes.end() - 1, 9); }), kSmall,
         "bytes", 12, "2 bytes follow the pattern codes of the last frame"},
        {"no end marker", with(g, [](Streams& s) { s.bytes.back() = 254; }), kSmall, "bytes", 12,
         "the last byte is 254, not the end marker 255"},
        {"bw closing run too long", {{255}, {255}, {}}, settingsFor(false, 0, 3, 0, 23, BrightSetting::BlackWhite),
         "attrs", 0, "code 255 would skip the 96 cells left in frame 0, but a skip run is at most 84 cells"},
        {"bw skip past the frame", with(goodBw(), [](Streams& s) { s.attrs[0] = 3; }), kBw3, "attrs", 0,
         "code 3 skips 3 cells and sends the next, but frame 0 has only 3 cells left"},
        {"bw standard 0 with a stands byte", with(goodBw(), [](Streams& s) { s.stands[0] = 0; }), kBw3, "stands", 0,
         "standard character 0 for the cell at column 0, row 1 in frame 0"},
    };
    for (const Fault& f : faults) expectFault(f);

    // A code that no density tuple has.
    std::array<uint8_t, 625> table{};
    for (int n = 0; n < 625; ++n) table[n] = static_cast<uint8_t>(n < 200 ? n : 199);
    expectFault({"unknown pattern code", with(g, [](Streams& s) { s.bytes[1] = 230; }), kSmall, "bytes", 1,
                 "pattern code 230 of the cell at column 2, row 4 in frame 0 is not in the pattern-code table"},
                makeDecodeTables(table, testStandards()));
}

namespace {

// Decodes copies of the streams in buffers of exactly their size, so that a
// read beyond one is caught by the address sanitizer, and checks that a
// fault points into the file it names.
DecodeResult decodeExact(const Streams& s, const StreamSettings& settings) {
    auto copy = [](const std::vector<uint8_t>& v) {
        std::unique_ptr<uint8_t[]> p(new uint8_t[v.size() ? v.size() : 1]);
        std::copy(v.begin(), v.end(), p.get());
        return p;
    };
    const auto b = copy(s.bytes), a = copy(s.attrs), st = copy(s.stands);
    const DecodeResult r = decodeStreams(
        StreamBuffers{{b.get(), s.bytes.size()}, {a.get(), s.attrs.size()}, {st.get(), s.stands.size()}}, settings,
        testTables(), [](const DecodedFrame& f) { return f.shown != nullptr; });
    if (!r.ok) {
        const size_t size = r.error.file == "bytes"    ? s.bytes.size()
                            : r.error.file == "attrs"  ? s.attrs.size()
                            : r.error.file == "stands" ? s.stands.size()
                                                       : 0;
        EXPECT_TRUE(r.error.file == "bytes" || r.error.file == "attrs" || r.error.file == "stands" ||
                    r.error.file == kStreamSettingsFileName)
            << r.error.text();
        if (r.error.file != kStreamSettingsFileName) {
            EXPECT_GE(r.error.offset, 0) << r.error.text();
            EXPECT_LE(r.error.offset, static_cast<int64_t>(size)) << r.error.text();
        }
        EXPECT_FALSE(r.error.message.empty());
    }
    return r;
}

struct Base {
    const char* name;
    Streams streams;
    StreamSettings settings;
};

std::vector<Base> bases() {
    StreamSettings attr = kSmall, bw = kBw3, c16 = kWindow16;
    attr.frames = 2;
    bw.frames = 4;
    c16.frames = 2;
    return {{"attr", goodAttr(), attr}, {"bw", goodBw(), bw}, {"16", goodCol16(3), c16}};
}

}  // namespace

TEST(MalformedStreams, EveryCutIsAFault) {
    for (const Base& base : bases()) {
        ASSERT_TRUE(decodeExact(base.streams, base.settings).ok) << base.name;
        for (int which = 0; which < 3; ++which) {
            const std::vector<uint8_t>& full =
                which == 0 ? base.streams.bytes : which == 1 ? base.streams.attrs : base.streams.stands;
            for (size_t len = 0; len < full.size(); ++len) {
                Streams cut = base.streams;
                std::vector<uint8_t>& v = which == 0 ? cut.bytes : which == 1 ? cut.attrs : cut.stands;
                v.resize(len);
                EXPECT_FALSE(decodeExact(cut, base.settings).ok) << base.name << " file " << which << " cut at " << len;
            }
        }
    }
    // A longer 16-colour stream, cut around its block boundaries.
    Streams big = goodCol16(460);  // 920 halves and more: filler and a second sound block
    StreamSettings settings = kWindow16;
    settings.frames = 2;
    ASSERT_GT(big.bytes.size(), 16384u + 2048);
    ASSERT_TRUE(decodeExact(big, settings).ok);
    for (size_t boundary = 2048; boundary < big.bytes.size(); boundary += 2048)
        for (size_t len = boundary - 20; len < boundary + 20 && len < big.bytes.size(); ++len) {
            Streams cut = big;
            cut.bytes.resize(len);
            EXPECT_FALSE(decodeExact(cut, settings).ok) << "cut at " << len;
        }
}

TEST(MalformedStreams, ChangedBytesNeverLeadOutOfBounds) {
    for (const Base& base : bases())
        for (int which = 0; which < 3; ++which) {
            const size_t size = (which == 0 ? base.streams.bytes : which == 1 ? base.streams.attrs : base.streams.stands).size();
            for (size_t i = 0; i < size; ++i)
                for (uint8_t mask : {0x01, 0x08, 0x40, 0x80, 0xFF}) {
                    Streams changed = base.streams;
                    std::vector<uint8_t>& v = which == 0 ? changed.bytes : which == 1 ? changed.attrs : changed.stands;
                    v[i] ^= mask;
                    const bool ok = decodeExact(changed, base.settings).ok;
                    // The end marker, and in 16-colour mode the header and
                    // column of every record half, cannot change unnoticed:
                    // the two halves of a cell would no longer match.
                    const bool framing = which == 0 && (i + 1 == size || (base.settings.mode16 && i >= 2048 &&
                                                                          (i - 2048) % 18 < 2));
                    if (framing) {
                        EXPECT_FALSE(ok) << base.name << " byte " << i << " ^ " << int(mask);
                    }
                }
        }
}
