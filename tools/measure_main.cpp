// zxreel-measure: what a set of attribute-mode tables does to films. Converts
// each film with each set of tables in each bright setting (the batch
// converter, into OUTDIR), decodes the streams and compares the pictures the
// player shows, in the real display's colours, with the source frames.
//
//   zxreel-measure [options] OUTDIR
//     --film NAME=PREFIX    a film of numbered BMP frames (PREFIX0000.bmp, ...); repeatable
//     --cartoon             also the cartoon test film, written to OUTDIR/cartoon-film/
//     --tables NAME=DIR     tables copied from DIR (code256.dat, 256most!.bmp; NAME= with
//                           no DIR: none, the converter takes its bundled ones); repeatable
//     --bright LIST         bright settings, comma-separated (off,on,auto,bw)
//     --window L,R,T,B      conversion window in cells (0,31,0,23)
//     --nearest             instead: how often each standard character of the first set is
//                           among the nearest to a cell's dithered pattern, per film, in the
//                           colour settings and in bw
//
// Films are converted from frame 0 with 4-digit frame numbers. Prints a
// Markdown table: the three streams' bytes (sound blocks not counted), and
// the mean over the frames of the PSNR of the shown pictures against their
// source frames, plain and after a Gaussian blur of sigma 1 pixel of both.
#include <QImage>
#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/Session.h"
#include "attrmode/DefaultTables.h"
#include "attrmode/Standards.h"
#include "attrmode/Tables.h"
#include "cli/Options.h"
#include "decoder/DecodeStreams.h"
#include "decoder/DecodeTables.h"
#include "decoder/Quality.h"
#include "decoder/RealDisplayColours.h"
#include "image/Version.h"
#include "decoder/StreamFolder.h"
#include "image/ColourTables.h"
#include "image/PictureFile.h"
#include "tools/CartoonFilm.h"

namespace fs = std::filesystem;
using namespace zxreel;

namespace {

struct Named {
    std::string name, value;
};

struct Options {
    std::vector<Named> films, tables;
    std::vector<std::string> brights{"off", "on", "auto", "bw"};
    std::string window = "0,31,0,23";
    bool cartoon = false, nearest = false;
    fs::path out;
};

int usage(const char* why) {
    std::fprintf(stderr,
                 "zxreel-measure: %s\n"
                 "usage: zxreel-measure [--film NAME=PREFIX]... [--cartoon] [--tables NAME=DIR]...\n"
                 "                      [--bright off,on,auto,bw] [--window L,R,T,B] [--nearest] OUTDIR\n",
                 why);
    return 2;
}

std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    std::stringstream in(s);
    for (std::string part; std::getline(in, part, sep);) parts.push_back(part);
    return parts;
}

int brightItem(const std::string& b) { return b == "off" ? 0 : b == "on" ? 1 : b == "auto" ? 2 : 3; }

std::string frameName(const std::string& prefix, int64_t n) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%04lld", static_cast<long long>(n));
    return prefix + digits + ".bmp";
}

struct Result {
    int64_t frames = 0, bytes = 0, attrs = 0, stands = 0;
    QualityTotals quality;
    std::string error;
};

// One conversion with the batch converter, its decoding and the measure.
Result measure(const Options& opt, const Named& film, const Named& tables, const std::string& bright) {
    Result r;
    const fs::path work = opt.out / film.name / (tables.name.empty() ? "bundled" : tables.name) / bright;
    std::error_code ec;
    fs::remove_all(work, ec);
    fs::create_directories(work, ec);
    if (!tables.value.empty())
        for (const char* f : {kCodeTableFileName, kStandardsFileName})
            if (fs::exists(fs::path(tables.value) / f)) fs::copy_file(fs::path(tables.value) / f, work / f, ec);

    const std::vector<std::string> args = {"zxreel-convert", "-C",       work.string(), "--film", film.value,
                                           "--mode",         "attr",     "--bright",    bright,   "--window",
                                           opt.window,       "--no-progress", "--no-previews", "-q"};
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    ConvertOptions co;
    std::string err;
    if (parseConvertOptions(static_cast<int>(argv.size()), argv.data(), co, err) != ParseResult::Ok) {
        r.error = err;
        return r;
    }
    std::ostringstream out, errs;
    if (runConversion(co, out, errs) != 0) {
        r.error = errs.str();
        return r;
    }

    StreamSettings settings;
    StreamFolder folder;
    if (!readStreamSettings(work, settings, err) || !readStreamFolder(work, settings, folder, err)) {
        r.error = err;
        return r;
    }
    const std::vector<uint8_t>&bytes = folder.bytes, &attrs = folder.attrs, &stands = folder.stands;
    const DecodeTables& decodeTables = folder.tables;
    std::vector<uint8_t> buffer;
    Picture source;
    const DecodeResult d = decodeStreams(StreamBuffers{bytes, attrs, stands}, settings, decodeTables,
                                         [&](const DecodedFrame& f) {
                                             std::string why;
                                             if (!loadPictureFile(frameName(film.value, f.index), buffer, source, why)) {
                                                 r.error = why;
                                                 return false;
                                             }
                                             r.quality.add(measureQuality(realDisplayPicture(*f.shown), source));
                                             return true;
                                         });
    if (!d.ok) r.error = d.error.text();
    r.frames = d.frames;
    r.bytes = static_cast<int64_t>(bytes.size() - d.sound.size());
    r.attrs = static_cast<int64_t>(attrs.size());
    r.stands = static_cast<int64_t>(stands.size());
    return r;
}

// The dithered pattern of every window cell in every frame, as the coder
// makes it before any standard replaces it (standards switched off: the
// patterns do not depend on the standard set).
std::vector<uint64_t> ditheredPatterns(const Options& opt, const Named& film, const std::string& bright) {
    std::vector<uint64_t> patterns;
    const fs::path work = opt.out / film.name / "patterns" / bright;
    std::error_code ec;
    fs::create_directories(work, ec);
    Session session;
    session.setWorkDir(work);
    session.presetText(Field::FilmPath, fs::absolute(film.value).string());
    session.presetText(Field::StandardLevel, "0");
    const std::vector<std::string> w = split(opt.window, ',');
    const Field bounds[4] = {Field::WindowLeft, Field::WindowRight, Field::WindowTop, Field::WindowBottom};
    for (size_t i = 0; i < 4 && i < w.size(); ++i) session.presetText(bounds[i], w[i]);
    session.presetMode16(false);
    session.presetBright(brightChoiceOfItem(brightItem(bright)));
    session.startUp();
    session.start();
    int64_t seen = 0;
    while (session.running()) {
        session.step();
        Converter& conv = session.converter();
        if (conv.counters.outputFrames == seen) continue;
        seen = conv.counters.outputFrames;
        const CellWindow& win = conv.settings.window;
        const Picture& result = conv.frameBuffers().result;
        const auto& attributes = conv.attributeCoder().attributes;
        for (int cy = static_cast<int>(win.top); cy <= static_cast<int>(win.bottom); ++cy)
            for (int cx = static_cast<int>(win.left); cx <= static_cast<int>(win.right); ++cx) {
                const uint8_t a = attributes[cy][cx];
                const int ink = (a & 7) | (a >> 3 & 8), paper = (a >> 3 & 7) | (a >> 3 & 8);
                if (ink == paper) continue;
                uint8_t rows[8] = {};
                for (int y = 0; y < 8; ++y)
                    for (int x = 0; x < 8; ++x) {
                        const uint8_t* px = result.pixel(8 * cx + x, 8 * cy + y);
                        if (px[0] == paletteB[ink] && px[1] == paletteG[ink] && px[2] == paletteR[ink])
                            rows[y] |= static_cast<uint8_t>(0x80 >> x);
                    }
                patterns.push_back(packPattern(rows));
            }
    }
    return patterns;
}

int popcount64(uint64_t v) { return __builtin_popcountll(v); }

void reportNearest(const Options& opt) {
    QImage picture;
    std::vector<std::string> warnings;
    const fs::path first = opt.tables.empty() || opt.tables[0].value.empty() ? fs::path(opt.out / "no-tables")
                                                                              : fs::path(opt.tables[0].value);
    picture = loadStandardsPicture(first, warnings);
    StandardSet set{};
    decodeStandards(picture, set);
    const PackedStandards packed = packStandards(set);
    const std::vector<StandardCharacter> names = defaultStandardCharacters();
    auto nameOf = [&](int e) {
        for (const StandardCharacter& c : names) {
            const CharacterRows rows = densityCharacterRows(c.density);
            if (std::equal(rows.begin(), rows.end(), set[e].begin())) return c.name;
        }
        return std::string("?");
    };

    // For each film: near[m][e], the cells for which e is within m pixels of
    // the nearest character (m = 0: among the nearest), in the colour
    // settings (off, on, auto together) and in bw.
    constexpr int kMargins = 3;
    using Counts = std::array<int64_t, 256>;
    struct FilmCounts {
        std::array<Counts, kMargins> colour{}, bw{};
        int64_t colourCells = 0, bwCells = 0;
    };
    std::vector<FilmCounts> counts(opt.films.size());
    for (size_t f = 0; f < opt.films.size(); ++f)
        for (const std::string& bright : opt.brights) {
            const bool bw = bright == "bw";
            auto& near = bw ? counts[f].bw : counts[f].colour;
            for (uint64_t p : ditheredPatterns(opt, opt.films[f], bright)) {
                int best = 99;
                std::array<int, 256> d{};
                for (int e = 0; e < 256; ++e) best = std::min(best, d[e] = popcount64(p ^ packed.rows[e]));
                for (int m = 0; m < kMargins; ++m)
                    for (int e = 0; e < 256; ++e) near[m][e] += d[e] <= best + m;
                ++(bw ? counts[f].bwCells : counts[f].colourCells);
            }
        }

    std::printf("\n## Among the nearest (the standards of %s)\n\n",
                opt.tables.empty() ? "bundled" : opt.tables[0].name.c_str());
    std::printf("For each film, the cells (each window cell of each frame) for which the character is among the "
                "nearest to the cell's dithered pattern, and within 1 and 2 pixels of the nearest: in the colour "
                "settings (off, on, auto together), then among the nearest in bw. Sorted by the colour settings' "
                "figures over all films.\n\n| index | character |");
    for (const Named& film : opt.films) std::printf(" %s | +1 | +2 | bw |", film.name.c_str());
    std::printf(" all | +1 | +2 |\n|---|---|");
    for (size_t f = 0; f <= opt.films.size(); ++f) std::printf("---|---|---|%s", f < opt.films.size() ? "---|" : "");
    std::printf("\n");
    std::array<Counts, kMargins> all{};
    for (const FilmCounts& c : counts)
        for (int m = 0; m < kMargins; ++m)
            for (int e = 0; e < 256; ++e) all[m][e] += c.colour[m][e];
    std::vector<int> order(256);
    for (int e = 0; e < 256; ++e) order[e] = e;
    std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
        for (int m = 0; m < kMargins; ++m)
            if (all[m][x] != all[m][y]) return all[m][x] < all[m][y];
        return false;
    });
    for (int e : order) {
        std::printf("| %d | %s |", e, nameOf(e).c_str());
        for (const FilmCounts& c : counts)
            std::printf(" %lld | %lld | %lld | %lld |", static_cast<long long>(c.colour[0][e]),
                        static_cast<long long>(c.colour[1][e]), static_cast<long long>(c.colour[2][e]),
                        static_cast<long long>(c.bw[0][e]));
        std::printf(" %lld | %lld | %lld |\n", static_cast<long long>(all[0][e]), static_cast<long long>(all[1][e]),
                    static_cast<long long>(all[2][e]));
    }
    std::printf("\nCells:");
    for (size_t f = 0; f < opt.films.size(); ++f)
        std::printf(" %s %lld (colour settings) and %lld (bw);", opt.films[f].name.c_str(),
                    static_cast<long long>(counts[f].colourCells), static_cast<long long>(counts[f].bwCells));
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (wantsVersion(argc, argv)) {
        std::printf("zxreel-measure %s\n", kVersion);
        return 0;
    }
    Options opt;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
        auto named = [&](std::vector<Named>& into) {
            const std::string v = value();
            const size_t eq = v.find('=');
            if (eq == std::string::npos || eq == 0) return false;
            into.push_back({v.substr(0, eq), v.substr(eq + 1)});
            return true;
        };
        if (a == "--film") {
            if (!named(opt.films)) return usage("--film takes NAME=PREFIX");
        } else if (a == "--tables") {
            if (!named(opt.tables)) return usage("--tables takes NAME=DIR");
            std::error_code ec;
            const std::string& dir = opt.tables.back().value;
            if (!dir.empty() && !fs::is_directory(dir, ec)) return usage(("no folder " + dir).c_str());
        } else if (a == "--bright") {
            opt.brights = split(value(), ',');
            for (const std::string& b : opt.brights)
                if (b != "off" && b != "on" && b != "auto" && b != "bw") return usage("--bright takes off, on, auto, bw");
        } else if (a == "--window") {
            opt.window = value();
        } else if (a == "--cartoon") {
            opt.cartoon = true;
        } else if (a == "--nearest") {
            opt.nearest = true;
        } else if (!a.empty() && a[0] != '-' && opt.out.empty()) {
            opt.out = a;
        } else {
            return usage(("unknown argument " + a).c_str());
        }
    }
    if (opt.out.empty()) return usage("no OUTDIR");
    std::error_code ec;
    fs::create_directories(opt.out, ec);
    if (opt.cartoon) {
        const fs::path dir = opt.out / "cartoon-film";
        fs::create_directories(dir, ec);
        const std::string prefix = (dir / "frame").string();
        if (!writeCartoonFilm(prefix)) {
            std::fprintf(stderr, "zxreel-measure: cannot write the cartoon film in %s\n", dir.c_str());
            return 1;
        }
        opt.films.push_back({"cartoon", prefix});
    }
    if (opt.films.empty()) return usage("no film");
    if (opt.tables.empty()) opt.tables.push_back({"bundled", ""});

    if (opt.nearest) {
        reportNearest(opt);
        return 0;
    }
    std::printf("| film | tables | bright | frames | bytes | attrs | stands | total | PSNR dB | blurred PSNR dB |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|\n");
    int failures = 0;
    for (const Named& film : opt.films)
        for (const std::string& bright : opt.brights)
            for (const Named& tables : opt.tables) {
                const Result r = measure(opt, film, tables, bright);
                if (!r.error.empty()) {
                    std::fprintf(stderr, "zxreel-measure: %s, %s, %s: %s\n", film.name.c_str(), tables.name.c_str(),
                                 bright.c_str(), r.error.c_str());
                    ++failures;
                    continue;
                }
                std::printf("| %s | %s | %s | %lld | %lld | %lld | %lld | %lld | %.2f | %.2f |\n", film.name.c_str(),
                            tables.name.c_str(), bright.c_str(), static_cast<long long>(r.frames),
                            static_cast<long long>(r.bytes), static_cast<long long>(r.attrs),
                            static_cast<long long>(r.stands), static_cast<long long>(r.bytes + r.attrs + r.stands),
                            r.quality.meanPsnr(), r.quality.meanBlurredPsnr());
                std::fflush(stdout);
            }
    return failures ? 1 : 0;
}
