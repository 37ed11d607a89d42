#pragma once
// Conversions between cell texts and numbers. Independent of the C locale: a point is always
// the decimal separator.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ostrel::detail {

// Each reads a number at the start of the text (after white space) and reports how many bytes
// it used; false when no number starts there or it lies outside the type's range.
bool read_int32(std::string_view text, int32_t& value, size_t& used);
bool read_int64(std::string_view text, int64_t& value, size_t& used);
bool read_float(std::string_view text, float& value, size_t& used);
bool read_double(std::string_view text, double& value, size_t& used);

// The prefix readers with a failure read as 0.
int32_t cell_to_int32(std::string_view text);
int64_t cell_to_int64(std::string_view text);
float cell_to_float(std::string_view text);
double cell_to_double(std::string_view text);

// General notation with 9 (float) or 17 (double) significant digits.
std::string float_to_cell(float value);
std::string double_to_cell(double value);

}  // namespace ostrel::detail
