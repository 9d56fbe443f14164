#include "format/StreamSettings.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "image/Files.h"
#include "image/Paths.h"


namespace zxreel {

namespace fs = std::filesystem;

namespace {

constexpr BrightSetting kBrightSettings[] = {BrightSetting::Off, BrightSetting::On, BrightSetting::Auto,
                                             BrightSetting::BlackWhite};

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// A decimal integer: an optional '-' and 1 to 18 digits, nothing else.
bool parseInteger(std::string_view s, int64_t& v) {
    bool negative = false;
    if (!s.empty() && s.front() == '-') {
        negative = true;
        s.remove_prefix(1);
    }
    if (s.empty() || s.size() > 18) return false;
    int64_t n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    v = negative ? -n : n;
    return true;
}

std::vector<std::string_view> splitCommas(std::string_view s) {
    std::vector<std::string_view> parts;
    for (;;) {
        const size_t comma = s.find(',');
        parts.push_back(trim(s.substr(0, comma)));
        if (comma == std::string_view::npos) return parts;
        s.remove_prefix(comma + 1);
    }
}

}  // namespace

const char* brightSettingName(BrightSetting b) {
    switch (b) {
        case BrightSetting::Off: return "off";
        case BrightSetting::On: return "on";
        case BrightSetting::Auto: return "auto";
        case BrightSetting::BlackWhite: return "bw";
    }
    return "auto";
}

BrightSetting brightSettingOfItem(int itemIndex) {
    return itemIndex >= 0 && itemIndex < 4 ? kBrightSettings[itemIndex] : BrightSetting::Auto;
}

std::string formatStreamSettings(const StreamSettings& s) {
    std::ostringstream o;
    o << "# zxreel stream settings: what a reader of bytes, attrs and stands must know\n"
      << "version=" << kStreamSettingsVersion << "\n"
      << "mode=" << (s.mode16 ? "16" : "attr") << "\n"
      << "window=" << s.windowLeft << "," << s.windowRight << "," << s.windowTop << "," << s.windowBottom << "\n"
      << "bright=" << brightSettingName(s.bright) << "\n";
    if (s.frames) o << "frames=" << *s.frames << "\n";
    if (s.firstFrame) o << "first=" << *s.firstFrame << "\n";
    if (s.lastFrame) o << "last=" << *s.lastFrame << "\n";
    if (s.frameStep) o << "step=" << *s.frameStep << "\n";
    return o.str();
}

bool parseStreamSettings(std::string_view text, StreamSettings& out, std::string& err) {
    StreamSettings s;
    bool seenVersion = false, seenMode = false, seenWindow = false, seenBright = false;
    std::vector<std::string> seen;
    int lineNo = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        ++lineNo;
        const size_t nl = text.find('\n', pos);
        const std::string_view line = trim(text.substr(pos, nl == std::string_view::npos ? nl : nl - pos));
        pos = nl == std::string_view::npos ? text.size() : nl + 1;
        if (line.empty() || line.front() == '#') continue;
        auto fail = [&](const std::string& what) {
            err = "line " + std::to_string(lineNo) + ": " + what;
            return false;
        };
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) return fail("expected key=value, found '" + std::string(line) + "'");
        const std::string key(trim(line.substr(0, eq)));
        const std::string_view value = trim(line.substr(eq + 1));
        for (const std::string& k : seen)
            if (k == key) return fail("'" + key + "' is given twice");
        seen.push_back(key);

        if (key == "version") {
            int64_t v = 0;
            if (!parseInteger(value, v)) return fail("version must be a whole number, not '" + std::string(value) + "'");
            if (v != kStreamSettingsVersion)
                return fail("version " + std::to_string(v) + " is not known (this program reads version " +
                            std::to_string(kStreamSettingsVersion) + ")");
            seenVersion = true;
        } else if (key == "mode") {
            if (value == "attr") s.mode16 = false;
            else if (value == "16") s.mode16 = true;
            else return fail("mode must be attr or 16, not '" + std::string(value) + "'");
            seenMode = true;
        } else if (key == "window") {
            const auto parts = splitCommas(value);
            int64_t v[4] = {0, 0, 0, 0};
            bool ok = parts.size() == 4;
            for (size_t i = 0; ok && i < 4; ++i) ok = parseInteger(parts[i], v[i]);
            if (!ok) return fail("window must be four whole numbers xmin,xmax,ymin,ymax, not '" + std::string(value) + "'");
            if (!(0 <= v[0] && v[0] <= v[1] && v[1] <= 31 && 0 <= v[2] && v[2] <= v[3] && v[3] <= 23))
                return fail("window " + std::string(value) +
                            " is not inside the 32 x 24 cells with xmin <= xmax and ymin <= ymax");
            s.windowLeft = static_cast<int>(v[0]);
            s.windowRight = static_cast<int>(v[1]);
            s.windowTop = static_cast<int>(v[2]);
            s.windowBottom = static_cast<int>(v[3]);
            seenWindow = true;
        } else if (key == "bright") {
            bool found = false;
            for (BrightSetting b : kBrightSettings)
                if (value == brightSettingName(b)) {
                    s.bright = b;
                    found = true;
                }
            if (!found) return fail("bright must be off, on, auto or bw, not '" + std::string(value) + "'");
            seenBright = true;
        } else if (key == "frames" || key == "first" || key == "last" || key == "step") {
            int64_t v = 0;
            if (!parseInteger(value, v)) return fail(key + " must be a whole number, not '" + std::string(value) + "'");
            if (key == "frames") {
                if (v < 0) return fail("frames cannot be negative");
                s.frames = v;
            } else if (key == "first") {
                s.firstFrame = v;
            } else if (key == "last") {
                s.lastFrame = v;
            } else {
                s.frameStep = v;
            }
        } else {
            return fail("unknown key '" + key + "'");
        }
    }
    const char* missing = !seenVersion ? "version" : !seenMode ? "mode" : !seenWindow ? "window" : !seenBright ? "bright" : nullptr;
    if (missing) {
        err = std::string("'") + missing + "' is missing";
        return false;
    }
    out = s;
    return true;
}

bool writeStreamSettings(const fs::path& dir, const StreamSettings& s, std::string& err) {
    const fs::path file = dir / kStreamSettingsFileName;
    const std::string text = formatStreamSettings(s);
    return writeWholeFile(file, text, err);
}

bool readStreamSettings(const fs::path& dir, StreamSettings& out, std::string& err) {
    const fs::path file = dir / kStreamSettingsFileName;
    std::string text;
    if (!readTextFile(file, text, err)) return false;
    std::string why;
    if (!parseStreamSettings(text, out, why)) {
        err = shownPath(file) + ", " + why;
        return false;
    }
    return true;
}

}  // namespace zxreel
