#include "app/NumberParse.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace zxreel {

namespace {
bool isDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

std::optional<double> parseNumber(std::string_view t) {
    size_t i = 0;
    while (i < t.size() && t[i] == ' ') ++i;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        negative = t[i] == '-';
        ++i;
        if (i == t.size()) return std::nullopt;
    }
    if (i == t.size()) return std::nullopt;  // empty or blank
    // Rebuild a canonical form "digits.digitsEexp" for the converter.
    std::string canon;
    canon.reserve(t.size() + 4);
    const size_t intStart = i;
    while (i < t.size() && isDigit(t[i])) ++i;
    canon.append(t.substr(intStart, i - intStart));
    if (canon.empty()) canon = "0";
    if (i < t.size() && t[i] == '.') {
        ++i;
        const size_t fracStart = i;
        while (i < t.size() && isDigit(t[i])) ++i;
        if (i > fracStart) {
            canon.push_back('.');
            canon.append(t.substr(fracStart, i - fracStart));
        }
    }
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        std::string exp = "e";
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
            if (t[i] == '-') exp.push_back('-');
            ++i;
        }
        const size_t expStart = i;
        while (i < t.size() && isDigit(t[i])) ++i;
        if (i == expStart) return std::nullopt;  // exponent without digits
        exp.append(t.substr(expStart, i - expStart));
        canon += exp;
    }
    if (i != t.size()) return std::nullopt;  // anything else, trailing blanks included

    double value = 0.0;
    const auto res = std::from_chars(canon.data(), canon.data() + canon.size(), value);
    if (res.ec == std::errc::result_out_of_range) {
        // Decide between overflow and underflow from the magnitude's form.
        const bool tiny = std::strtod(canon.c_str(), nullptr) == 0.0;
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    } else if (res.ec != std::errc() || res.ptr != canon.data() + canon.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

int32_t parseIntegerOrZero(std::string_view t) {
    size_t i = 0;
    while (i < t.size() && t[i] == ' ') ++i;
    t.remove_prefix(i);
    if (t.empty()) return 0;

    size_t hexStart = 0;
    if (t[0] == '$' || t[0] == 'x' || t[0] == 'X') hexStart = 1;
    else if (t.size() >= 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) hexStart = 2;
    if (hexStart) {
        if (hexStart == t.size()) return 0;
        uint64_t v = 0;
        for (size_t k = hexStart; k < t.size(); ++k) {
            const char c = t[k];
            int d;
            if (isDigit(c)) d = c - '0';
            else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
            else return 0;
            v = v * 16 + static_cast<uint64_t>(d);
            if (v > 0xFFFFFFFFull) return 0;
        }
        return static_cast<int32_t>(static_cast<uint32_t>(v));
    }

    bool negative = false;
    size_t k = 0;
    if (t[0] == '+' || t[0] == '-') {
        negative = t[0] == '-';
        k = 1;
    }
    if (k == t.size()) return 0;
    int64_t v = 0;
    for (; k < t.size(); ++k) {
        if (!isDigit(t[k])) return 0;
        v = v * 10 + (t[k] - '0');
        if (v > 2147483648LL) return 0;
    }
    if (negative) v = -v;
    if (v > std::numeric_limits<int32_t>::max()) return 0;
    return static_cast<int32_t>(v);
}

}  // namespace zxreel
