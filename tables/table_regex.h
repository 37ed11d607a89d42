#pragma once
// Regular-expression searches and replacements on cell texts that cannot exhaust the stack.

#include <functional>
#include <regex>
#include <string>

namespace ostrel::detail {

// libstdc++'s matcher recurses for every byte it consumes and retries from every position, so
// a long text can overflow the stack or take quadratic time. Longer texts (and patterns) are
// refused the way the engine refuses a match that costs too much: std::regex_error with
// error_complexity.
constexpr size_t regex_text_limit = 4096;

// Runs the work on a thread whose stack is far deeper than any text within the limit needs,
// waits for it and rethrows what it threw. Runs it in place when no thread can be had.
void run_on_matcher_stack(const std::function<void()>& work);

// These throw std::regex_error.
std::regex compile_regex(const std::string& pattern);
bool regex_finds(const std::string& text, const std::regex& expression);
std::string regex_replace_all(const std::string& text, const std::regex& expression, const std::string& replacement);

}  // namespace ostrel::detail
