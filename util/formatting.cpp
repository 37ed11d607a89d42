/*
 * Builds new strings from numbers and text without changing its arguments. Fixed-point numbers are
 * rounded by fixed and widened by zero_fill, and with_sign wraps that formatting to add a plus.
 * Grouped numbers go through a stream instead, with a locale chosen on first use and then kept.
 * The argument readers share after_equals and report bad input by exceptions. escape_control_bytes
 * walks its input once and lets utf8_sequence_length decide which bytes form a character.
 */
#include "util/formatting.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <locale>
#include <sstream>
#include <stdexcept>

#include "runtime/logging.h"

namespace ostrel {

namespace {

// Codes 9 to 13 are tab, line feed, vertical tab, form feed and carriage return. Unlike
// std::isspace, the test ignores the locale and accepts negative chars.
bool is_space(char c) { return c == ' ' || (c >= 9 && c <= 13); }

// printf's fixed conversion: the rounding the numbers on screen and in file names rely on.
std::string fixed(double value, int decimals) {
    if (decimals < 0) decimals = 0;
    char small[64];
    const int n = std::snprintf(small, sizeof small, "%.*f", decimals, value);
    // snprintf returns the length the whole text needs, even when it was cut. Up to 63 characters
    // fit beside the terminator; a longer text, such as that of 1e70, is printed again into a
    // buffer of the right size.
    if (n < static_cast<int>(sizeof small)) return std::string(small, n);
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), "%.*f", decimals, value);
    big.resize(n);
    return big;
}

// Zeros go after a minus sign, so that -5 padded to 3 reads "-05".
std::string zero_fill(const std::string& numeral, int width) {
    // A numeral is never shortened. The test also keeps the unsigned subtraction below from
    // wrapping around.
    if (static_cast<int>(numeral.size()) >= width) return numeral;
    const size_t zeros = width - numeral.size();
    std::string filled;
    size_t digits_from = 0;
    if (!numeral.empty() && numeral[0] == '-') {
        filled = "-";
        digits_from = 1;
    }
    filled.append(zeros, '0');
    filled.append(numeral, digits_from);
    return filled;
}

std::locale environment_locale() {
    // Built once, on the first grouped number, so an unusable environment locale warns once and
    // later changes to the environment go unnoticed.
    static const std::locale chosen = [] {
        try {
            return std::locale("");
        } catch (const std::exception&) {
            warning(
                "'formatNumberGrouped' :: the environment's locale cannot be created :: the classic locale is used.");
            return std::locale::classic();
        }
    }();
    return chosen;
}

std::string after_equals(const std::string& argument) {
    const size_t at = argument.find('=');
    if (at == std::string::npos) throw std::invalid_argument("no '=' character found in argument.");
    // Cut at the first '=', so "a=b=c" gives "b=c" and "a=" gives an empty string.
    return argument.substr(at + 1);
}

}  // namespace

bool starts_with(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool ends_with(const std::string& text, const std::string& suffix) {
    // The size test comes first, or the subtraction would wrap around for a suffix longer than the
    // text.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string trim(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && is_space(text[begin])) ++begin;
    while (end > begin && is_space(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

std::string join(const std::vector<std::string>& list, const std::string& separator) {
    std::string joined;
    for (size_t i = 0; i < list.size(); ++i) {
        if (i > 0) joined += separator;
        joined += list[i];
    }
    return joined;
}

std::vector<std::string> split(const std::string& text, const std::string& delimiter) {
    std::vector<std::string> pieces;
    if (text.empty()) return pieces;
    // An empty delimiter would be found at start again and again, so the text is returned whole.
    if (delimiter.empty()) return {text};
    size_t start = 0;
    for (size_t at = text.find(delimiter); at != std::string::npos; at = text.find(delimiter, start)) {
        pieces.push_back(text.substr(start, at - start));
        start = at + delimiter.size();
    }
    // A delimiter at the end adds no empty piece, though others do: ",a,,b," split at "," gives
    // "", "a", "" and "b".
    if (start < text.size()) pieces.push_back(text.substr(start));
    return pieces;
}

std::vector<std::string> splitTokens(const std::string& text, const std::string& delimiters) {
    std::vector<std::string> pieces;
    std::string piece;
    for (char c : text) {
        // Empty pieces are dropped, so a run of delimiters counts as one. The clear is needed
        // because a moved-from string has no guaranteed content.
        if (delimiters.find(c) != std::string::npos) {
            if (!piece.empty()) pieces.push_back(std::move(piece));
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.empty()) pieces.push_back(std::move(piece));
    return pieces;
}

std::vector<std::string> match(const std::string& text, const std::regex& expression) {
    std::vector<std::string> groups;
    std::smatch found;
    if (!std::regex_search(text, found, expression)) return groups;
    // Starts at 1: the whole match is left out, so an expression without groups gives an empty
    // list even when it matches. A group that took no part gives an empty string, which keeps the
    // others in position.
    for (size_t i = 1; i < found.size(); ++i) groups.push_back(found[i].matched ? found[i].str() : "");
    return groups;
}

std::vector<std::vector<std::string>> matchAll(const std::string& text, const std::regex& expression) {
    std::vector<std::vector<std::string>> all;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), expression); it != std::sregex_iterator(); ++it) {
        std::vector<std::string> entry;
        // Starts at 0, unlike match, so the whole match comes before its groups.
        for (size_t i = 0; i < it->size(); ++i) entry.push_back((*it)[i].matched ? (*it)[i].str() : "");
        all.push_back(std::move(entry));
    }
    return all;
}

std::string hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(value));
    return text;
}
std::string hex(uint16_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04x", static_cast<unsigned>(value));
    return text;
}
std::string hex(uint8_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%02x", static_cast<unsigned>(value));
    return text;
}

std::string formatNumber(int value, int digits) { return zero_fill(std::to_string(value), digits); }

std::string formatNumber(float value, int decimals) { return fixed(value, decimals); }

// Narrowing to float comes first and can change digits: 16777217.0 is written as 16777216.
std::string formatNumber(double value, int decimals) { return formatNumber(static_cast<float>(value), decimals); }

std::string formatNumber(float value, int left, int right) {
    const std::string numeral = fixed(value, right);
    const size_t point = numeral.find('.');
    // left counts the sign and the digits before the point: -3.14159 with 3 and 2 becomes
    // "-03.14". With right at 0 there is no point to split at.
    if (point == std::string::npos) return zero_fill(numeral, left);
    return zero_fill(numeral.substr(0, point), left) + numeral.substr(point);
}

std::string formatNumberPadded(float value, int left, int right) {
    // Here the width covers the whole text, the 1 being the point: 3.14159 with 3 and 2 is filled
    // to six characters, "003.14".
    return zero_fill(fixed(value, right), left + right + 1);
}

namespace {

// A value written as zero is written as +0 would be: -0.0f and negative values that round to zero
// would otherwise show "+-0.0" or "-0.0".
template <typename Format>
std::string with_sign(float value, Format format) {
    const std::string text = format(value);
    // A digit is required so that "inf" and "nan" do not count as zero. A NaN also fails the
    // comparison below and gets no plus.
    const bool shown_as_zero =
        text.find_first_of("0123456789") != std::string::npos && text.find_first_of("123456789") == std::string::npos;
    if (shown_as_zero) return "+" + format(0.0f);
    return value >= 0 ? "+" + text : text;
}

}  // namespace

std::string formatNumberSigned(float value, int decimals) {
    return with_sign(value, [&](float v) { return fixed(v, decimals); });
}

std::string formatNumberSigned(float value, int left, int right) {
    // The plus is added after the filling and is not counted in the width: 3.14159 with 3 and 2
    // gives "+003.14".
    return with_sign(value, [&](float v) { return formatNumberPadded(v, left, right); });
}

std::string formatNumberGrouped(int value) {
    std::ostringstream s;
    s.imbue(environment_locale());
    s << value;
    return s.str();
}

std::string formatNumberGrouped(float value, int decimals) {
    std::ostringstream s;
    s.imbue(environment_locale());
    s.setf(std::ios::fixed, std::ios::floatfield);
    s.precision(decimals < 0 ? 0 : decimals);
    s << value;
    return s.str();
}

std::string formatNumberGrouped(float value) { return formatNumberGrouped(value, 6); }

std::string get_string_from_argument(const std::string& argument) { return after_equals(argument); }

int get_int_from_argument(const std::string& argument) {
    const std::string text = after_equals(argument);
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would be
    // mistaken for a new one.
    errno = 0;
    const long long value = std::strtoll(begin, &end, 10);
    // strtoll skips leading white space and stops at the first character that is not part of the
    // number: "n= -12px" gives -12.
    if (end == begin) throw std::invalid_argument("get_int_from_argument: no digits after '='");
    if (errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
        throw std::out_of_range("get_int_from_argument: number out of range");
    return static_cast<int>(value);
}

namespace {

// The length of the well-formed UTF-8 sequence at text[at] (overlong forms, surrogates and code
// points beyond U+10FFFF are not), or 0.
size_t utf8_sequence_length(std::string_view text, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    // 0xC0 and 0xC1 could only start overlong forms, and leads from 0xF5 up lie beyond U+10FFFF,
    // so they end in the 0 branch, as stray continuation bytes do.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // 0xE0 0x80 would spell a code point below U+0800 in three bytes, and 0xED 0xA0 would
        // start the surrogates at U+D800.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // Must precede the reads below, which would run past the end of a text cut in mid-character.
    if (at + length > text.size()) return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (size_t i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
    return length;
}

void append_escaped_byte(std::string& out, unsigned char byte) {
    static constexpr char hex[] = "0123456789ABCDEF";
    out += "\\x";
    out += hex[byte >> 4];
    out += hex[byte & 0x0F];
}

}  // namespace

std::string escape_control_bytes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            if (byte < 0x20 || byte == 0x7F)
                append_escaped_byte(out, byte);
            else
                out += text[i];
            ++i;
            continue;
        }
        const size_t length = utf8_sequence_length(text, i);
        // U+0080 .. U+009F (C1 controls, 0xC2 0x80 .. 0xC2 0x9F) drive terminals as ESC does.
        const bool c1 = length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        if (length == 0 || c1) {
            // A byte that is not part of a character: shown, never passed for the terminal to guess.
            const size_t bytes = c1 ? 2 : 1;
            // After a broken sequence only one byte is consumed, as the next may start a character
            // of its own: the bytes 0xE2 0x41 come out as "\xE2A".
            for (size_t k = 0; k < bytes; ++k) append_escaped_byte(out, static_cast<unsigned char>(text[i + k]));
            i += bytes;
            continue;
        }
        out.append(text.substr(i, length));
        i += length;
    }
    return out;
}

}  // namespace ostrel
