/*
 * Converts between cell texts and numbers without regard to the program's locale. The readers skip
 * white space, settle the sign, leave the digits to from_chars and report the bytes used; the cell
 * functions drop that count and turn failure into zero. Formatting goes through a stream fixed to
 * the classic locale.
 */
#include "tables/cell_numbers.h"

#include <charconv>
#include <locale>
#include <sstream>
#include <system_error>

namespace ostrel::detail {
namespace {

bool is_c_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

size_t skip_space(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && is_c_space(text[i])) ++i;
    return i;
}

// The count in used includes leading space and sign: " +42px" gives 42 with used = 4. A number too
// large for T fails rather than being clamped, and value and used then stay as they were.
template <typename T>
bool read_integer(std::string_view text, T& value, size_t& used) {
    size_t i = skip_space(text);
    // from_chars takes a minus sign but no plus sign; "+-5" is no number.
    if (i < text.size() && text[i] == '+') {
        ++i;
        if (i < text.size() && text[i] == '-') return false;
    }
    const char* begin = text.data() + i;
    const auto [end, ec] = std::from_chars(begin, text.data() + text.size(), value, 10);
    if (ec != std::errc{}) return false;
    used = static_cast<size_t>(end - text.data());
    return true;
}

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

template <typename T>
bool read_floating(std::string_view text, T& value, size_t& used) {
    size_t i = skip_space(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        // The sign is taken off by hand because from_chars accepts no plus and because a
        // hexadecimal prefix stands between sign and digits: "-0x1Ap3" is 26 * 8 = 208, negated to
        // -208.
        negative = text[i] == '-';
        ++i;
        // from_chars would accept a minus of its own, so "--5" would otherwise be negated twice
        // and read as 5.
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) return false;
    }
    const char* last = text.data() + text.size();
    std::from_chars_result result{};
    T magnitude{};
    // The standard conversion also reads hexadecimal fractions such as 0x1Ap3; from_chars
    // wants them without their prefix.
    if (text.size() - i >= 3 && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        (is_hex_digit(text[i + 2]) || text[i + 2] == '.')) {
        result = std::from_chars(text.data() + i + 2, last, magnitude, std::chars_format::hex);
        if (result.ec == std::errc::invalid_argument) {
            // "0x." followed by no digit: only the zero is a number.
            magnitude = 0;
            // The end is set just after the zero, so "0x.z" reads as 0 with one byte used.
            result = {text.data() + i + 1, std::errc{}};
        }
    } else {
        result = std::from_chars(text.data() + i, last, magnitude, std::chars_format::general);
    }
    if (result.ec != std::errc{}) return false;
    // Negating the magnitude keeps the sign of zero: "-0" gives -0.0.
    value = negative ? -magnitude : magnitude;
    used = static_cast<size_t>(result.ptr - text.data());
    return true;
}

// The default stream notation drops trailing zeros and turns to an exponent for large values: 1e10
// with precision 9 gives "1e+10". The classic locale rules out decimal commas and digit grouping.
template <typename T>
std::string format_floating(T value, int precision) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.precision(precision);
    out << value;
    return out.str();
}

// A cell that holds no number reads as zero.
template <typename T>
T cell_or_zero(std::string_view text, bool (*read)(std::string_view, T&, size_t&)) {
    T value{};
    size_t used = 0;
    // Text after the number is ignored, so "12abc" reads as 12.
    return read(text, value, used) ? value : T{};
}

}  // namespace

bool read_int32(std::string_view text, int32_t& value, size_t& used) { return read_integer(text, value, used); }
bool read_int64(std::string_view text, int64_t& value, size_t& used) { return read_integer(text, value, used); }
bool read_float(std::string_view text, float& value, size_t& used) { return read_floating(text, value, used); }
bool read_double(std::string_view text, double& value, size_t& used) { return read_floating(text, value, used); }

// Reading stops at the first byte that cannot belong to an integer, so "3.7" gives 3. "3000000000"
// is outside the 32-bit range and gives 0 here, but its full value as int64.
int32_t cell_to_int32(std::string_view text) { return cell_or_zero(text, read_int32); }
int64_t cell_to_int64(std::string_view text) { return cell_or_zero(text, read_int64); }
float cell_to_float(std::string_view text) { return cell_or_zero(text, read_float); }
double cell_to_double(std::string_view text) { return cell_or_zero(text, read_double); }

// 9 and 17 digits are enough for a finite float or double to read back as the same value.
std::string float_to_cell(float value) { return format_floating(value, 9); }
std::string double_to_cell(double value) { return format_floating(value, 17); }

}  // namespace ostrel::detail
