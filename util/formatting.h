#pragma once
// Pure text helpers: tests, cutting, joining, regular-expression extraction, fixed-width numbers
// and "key=value" arguments. Text is handled as bytes; comparisons are exact.

#include <cstdint>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel {

bool starts_with(const std::string& text, const std::string& prefix);
bool ends_with(const std::string& text, const std::string& suffix);
std::string trim(const std::string& text);
// Shows control characters (bytes below 0x20, 0x7F and the C1 controls U+0080 .. U+009F) and
// bytes that are not valid UTF-8 as \xNN, byte by byte, so that text from a file or the network
// cannot split a log line or drive the terminal. Every message that quotes outside text uses it.
std::string escape_control_bytes(std::string_view text);
std::string join(const std::vector<std::string>& list, const std::string& separator);
std::vector<std::string> split(const std::string& text, const std::string& delimiter);
std::vector<std::string> splitTokens(const std::string& text, const std::string& delimiters);

std::vector<std::string> match(const std::string& text, const std::regex& expression);
std::vector<std::vector<std::string>> matchAll(const std::string& text, const std::regex& expression);

std::string hex(uint32_t value);
std::string hex(uint16_t value);
std::string hex(uint8_t value);

std::string formatNumber(int value, int digits);
std::string formatNumber(float value, int decimals);
std::string formatNumber(double value, int decimals);
std::string formatNumber(float value, int left, int right);
std::string formatNumberPadded(float value, int left, int right);
std::string formatNumberSigned(float value, int decimals);
std::string formatNumberSigned(float value, int left, int right);
std::string formatNumberGrouped(int value);
std::string formatNumberGrouped(float value, int decimals);
std::string formatNumberGrouped(float value);

std::string get_string_from_argument(const std::string& argument);
int get_int_from_argument(const std::string& argument);

}  // namespace ostrel
