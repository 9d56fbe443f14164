#include "cli/Options.h"

#include <QImage>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <sstream>

#include "app/Controls.h"
#include "app/WindowModel.h"
#include "attrmode/Tables.h"
#include "image/Paths.h"
#include "report/ReportFiles.h"
#include "format/StreamSettings.h"
#include "cli/Progress.h"

#ifndef ZXREEL_SAMPLE_FILM
#define ZXREEL_SAMPLE_FILM "sample/film/frame"
#endif

namespace zxreel {

namespace fs = std::filesystem;

std::string bundledFilmPrefix() { return ZXREEL_SAMPLE_FILM; }

namespace {

bool takeValue(int argc, char** argv, int& i, std::string& value, std::string& err) {
    if (i + 1 >= argc) {
        err = std::string("option ") + argv[i] + " needs a value";
        return false;
    }
    value = argv[++i];
    return true;
}

bool splitWindow(const std::string& v, std::vector<std::string>& parts) {
    parts.clear();
    std::string cur;
    for (char c : v) {
        if (c == ',') {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    parts.push_back(cur);
    return parts.size() == 4;
}

}  // namespace

ParseResult parseConvertOptions(int argc, char** argv, ConvertOptions& opt, std::string& err) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        std::string v;
        if (a == "--help" || a == "-h") return ParseResult::Help;
        if (a == "-C" || a == "--workdir") {
            if (!takeValue(argc, argv, i, opt.workDir, err)) return ParseResult::Error;
        } else if (a == "--film") {
            if (!takeValue(argc, argv, i, v, err)) return ParseResult::Error;
            opt.film = v;
        } else if (a == "--wav") {
            if (!takeValue(argc, argv, i, v, err)) return ParseResult::Error;
            opt.wav = v;
        } else if (a == "--first" || a == "--last" || a == "--step" || a == "--digits") {
            if (!takeValue(argc, argv, i, v, err)) return ParseResult::Error;
            const char* name = a == "--first" ? "edFrmb" : a == "--last" ? "edFrme" : a == "--step" ? "edFrmStep" : "edCifr";
            opt.sets.emplace_back(name, v);
        } else if (a == "--mode") {
            if (!takeValue(argc, argv, i, v, err)) return ParseResult::Error;
            if (v == "attr") opt.mode16 = false;
            else if (v == "16") opt.mode16 = true;
            else {
                err = "--mode takes attr or 16, not '" + v + "'";
                return ParseResult::Error;
            }
        } else if (a == "--bright") {
            if (!takeValue(argc, argv, i, v, err)) return ParseResult::Error;
            if (v == "off") opt.bright = 0;
            else if (v == "on") opt.bright = 1;
            else if (v == "auto") opt.bright = 2;
            else if (v == "bw" || v == "b/w") opt.bright = 3;
            else {
                err = "--bright takes off, on, auto or bw, not '" + v + "'";
                return ParseResult::Error;
            }
        } else if (a == "--window") {
            if (!takeValue(argc, argv, i, v, err)) return ParseResult::Error;
            std::vector<std::string> p;
            if (!splitWindow(v, p)) {
                err = "--window takes L,R,T,B (xmin,xmax,ymin,ymax), not '" + v + "'";
                return ParseResult::Error;
            }
            opt.sets.emplace_back("edXmin", p[0]);
            opt.sets.emplace_back("edXmax", p[1]);
            opt.sets.emplace_back("edYmin", p[2]);
            opt.sets.emplace_back("edYmax", p[3]);
        } else if (a == "--set") {
            if (!takeValue(argc, argv, i, v, err)) return ParseResult::Error;
            const auto eq = v.find('=');
            if (eq == std::string::npos) {
                err = "--set takes CONTROL=TEXT, not '" + v + "'";
                return ParseResult::Error;
            }
            const std::string name = v.substr(0, eq);
            if (!fieldByName(name)) {
                err = "unknown control '" + name + "' (see --help for the list)";
                return ParseResult::Error;
            }
            opt.sets.emplace_back(name, v.substr(eq + 1));
        } else if (a == "--endless") {
            opt.endless = true;
        } else if (a == "--quiet" || a == "-q") {
            opt.quiet = true;
        } else if (a == "--no-progress") {
            opt.progress = false;
        } else if (a == "--no-previews") {
            opt.previews = false;
        } else {
            err = "unknown option '" + a + "'";
            return ParseResult::Error;
        }
    }
    return ParseResult::Ok;
}

std::string convertHelpText() {
    std::ostringstream o;
    o << "Usage: zxreel-convert [options]\n"
         "Converts a film (numbered BMP frames and a WAV sound track) into the\n"
         "player's streams \"bytes\", \"attrs\" and \"stands\" in the working directory.\n\n"
         "Options:\n"
         "  -C, --workdir DIR   working directory (created if missing): tables are read\n"
         "                      from it, streams and report written to it (default .)\n"
         "  --film PREFIX       film path: frame files are PREFIX0000.bmp, ... (edPath;\n"
         "                      default: the bundled sample film)\n"
         "  --wav FILE          sound file (edWAV; default: the film path + \".wav\")\n"
         "  --first N           first frame (edFrmb)\n"
         "  --last N            last frame (edFrme)\n"
         "  --step N            frame step (edFrmStep); 0 is refused unless --endless\n"
         "  --digits N          digits in frame file names, 3 to 6 (edCifr)\n"
         "  --mode attr|16      attribute mode or 16-colour mode (16col check box)\n"
         "  --bright off|on|auto|bw   bright setting of attribute mode (Bright group)\n"
         "  --window L,R,T,B    conversion window in cells: xmin,xmax,ymin,ymax\n"
         "  --set CONTROL=TEXT  set any edit field by its control name (repeatable)\n"
         "  --endless           allow a frame step of 0 (converts one frame until stopped)\n"
         "  --no-previews       do not write the preview pictures\n"
         "  --no-progress       no progress bar (it is shown only on a terminal anyway)\n"
         "  -q, --quiet         print nothing but warnings and errors\n"
         "  -h, --help          this text\n\n"
         "Relative paths in --film and --wav are taken from the current directory.\n"
         "Exit codes: 0 done, 1 the conversion failed, 2 bad usage.\n\n"
         "Controls for --set (name, caption, initial text):\n";
    for (int i = 0; i < kFieldCount; ++i) {
        const FieldInfo& e = fieldInfo(static_cast<Field>(i));
        std::string name = e.name;
        name.resize(18, ' ');
        std::string cap = std::string("\"") + e.caption + "\"";
        cap.resize(30, ' ');
        o << "  " << name << cap << " \"" << e.initialText << "\"\n";
    }
    o << "(edWAV starts as the film path followed by \".wav\".)\n";
    return o.str();
}

namespace {

void printNotices(WindowModel& form, size_t& printed, std::ostream& err) {
    for (; printed < form.notices.size(); ++printed) {
        const Notice& n = form.notices[printed];
        err << "zxreel-convert: " << (n.kind == Notice::Error ? "error: " : "warning: ") << n.text << "\n";
    }
}

}  // namespace

int convertMain(int argc, char** argv, const char* programName, ConvertOptions opt) {
    std::string err;
    const ParseResult pr = parseConvertOptions(argc, argv, opt, err);
    if (pr == ParseResult::Help) {
        std::cout << convertHelpText();
        return 0;
    }
    if (pr == ParseResult::Error) {
        std::cerr << programName << ": " << err << "\n(see " << programName << " --help)\n";
        return 2;
    }
    return runConversion(opt, std::cout, std::cerr);
}

int runConversion(const ConvertOptions& opt, std::ostream& out, std::ostream& err) {
    std::error_code ec;
    fs::create_directories(opt.workDir, ec);
    if (!fs::is_directory(opt.workDir, ec)) {
        err << "zxreel-convert: error: cannot create working directory " << opt.workDir << "\n";
        return 1;
    }

    auto form = std::make_unique<WindowModel>(opt.engine);
    form->setWorkDir(opt.workDir);
    form->presetText(Field::FilmPath, absolutePath(opt.film ? *opt.film : bundledFilmPrefix()));
    for (const auto& [name, value] : opt.sets) {
        const Field f = *fieldByName(name);
        form->presetText(f, f == Field::FilmPath || f == Field::SoundFile ? absolutePath(value) : value);
    }
    if (opt.mode16) form->mode16Box.checked = *opt.mode16;
    if (opt.bright) form->brightChoice.itemIndex = *opt.bright;

    size_t printed = 0;
    form->startUp();
    printNotices(*form, printed, err);
    // The start-up preview already met what would stop the run (an
    // unwritable folder, a broken first frame): say it once and stop.
    if (form->failed()) return 1;
    if (opt.wav) form->setText(Field::SoundFile, absolutePath(*opt.wav));

    if (form->frameStep == 0 && !opt.endless) {
        err << "zxreel-convert: error: frame step 0 would convert frame " << form->firstFrame
            << " forever; give --endless to allow it\n";
        return 2;
    }

    const bool attrMode = !form->mode16Box.checked;
    const bool showProgress = !opt.quiet && opt.progress;
    Progress progress(countFrames(*form), err);
    const auto started = std::chrono::steady_clock::now();
    form->startOrStop();
    const RunCounters& counters = form->converter().counters;
    while (form->timer.enabled) {
        form->tick();
        if (printed < form->notices.size()) progress.clear();
        printNotices(*form, printed, err);
        if (showProgress) progress.update(counters.idealFrames);
    }
    progress.clear();
    printNotices(*form, printed, err);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    const fs::path dir = fs::absolute(opt.workDir, ec);
    const Converter& conv = form->converter();
    if (opt.previews && counters.outputFrames > 0) {
        auto save = [&](const Picture& p, const char* name) {
            QImage img(p.px.data(), kScreenWidth, kScreenHeight, kRowBytes, QImage::Format_BGR888);
            img.save(QString::fromStdString((dir / name).string()), "PNG");
        };
        save(conv.sourcePreview().picture, "preview-source.png");
        if (conv.screenPreview().present) save(conv.screenPreview().picture, "preview-screen.png");
    }
    // The report pane's lines and the marked standards picture, also after a
    // failed run (the pane then ends with the reason).
    std::string reportErr;
    const bool reportWritten =
        writeReportFiles(dir, form->reportPane.lines, attrMode ? &form->standardsView : nullptr, reportErr);
    if (!reportWritten) err << "zxreel-convert: error: " << reportErr << "\n";
    if (form->failed() || !reportWritten) return 1;
    if (opt.quiet) return 0;

    // Summary of the run.
    const int64_t frames = counters.idealFrames;
    auto perFrame = [&](int64_t n) {
        char buf[48];
        std::snprintf(buf, sizeof buf, "%.1f", frames > 0 ? static_cast<double>(n) / static_cast<double>(frames) : 0.0);
        return std::string(buf);
    };
    auto sizeOf = [&](const char* name) {
        std::error_code sec;
        const auto n = fs::file_size(dir / name, sec);
        return sec ? std::string("-") : std::to_string(n);
    };
    char speed[64];
    std::snprintf(speed, sizeof speed, "%.2f s, %.0f frames/s", seconds, seconds > 0 ? frames / seconds : 0.0);
    const int64_t cells = counters.charsSent + counters.standardsSent;
    out << "converted " << frames << " frame(s) in " << (attrMode ? "attribute" : "16-colour") << " mode ("
        << speed << ")\n";
    if (!attrMode) out << "frames that wrote cells: " << counters.outputFrames << "\n";
    out << "cells sent: " << cells << " (" << perFrame(cells) << " per frame)";
    if (attrMode) out << ", " << counters.standardsSent << " as standards";
    out << "\n";
    if (attrMode) {
        int used = 0;
        for (int64_t n : form->converter().attributeCoder().standardUse) used += n > 0;
        out << "standards used: " << used << " of 256\n";
    }
    const int64_t streamBytes = conv.streams().streamBytes();
    out << "stream bytes: " << streamBytes << " (" << perFrame(streamBytes) << " per frame), "
        << conv.streams().soundBlocks() << " sound block(s)\n"
        << "streams: " << (dir / "bytes").string() << " (" << sizeOf("bytes") << " bytes)";
    if (attrMode)
        out << ", " << (dir / "attrs").string() << " (" << sizeOf("attrs") << "), " << (dir / "stands").string()
            << " (" << sizeOf("stands") << "), " << (dir / kBitsFileName).string();
    out << "\n"
        << "settings: " << (dir / kStreamSettingsFileName).string() << "\n"
        << "report: " << (dir / "report.txt").string();
    if (attrMode && !form->standardsView.isNull()) out << ", " << (dir / "standards.png").string();
    out << "\n";
    if (opt.previews && counters.outputFrames > 0)
        out << "previews: " << (dir / "preview-source.png").string() << ", "
            << (dir / "preview-screen.png").string() << "\n";
    return 0;
}

}  // namespace zxreel
