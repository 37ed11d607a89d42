#pragma once
// Regular-expression searches and replacements on cell texts that cannot exhaust the stack.

#include <functional>
#include <regex>
#include <string>

namespace ostrel::detail {

// libstdc++'s matcher recurses for every byte it consumes and retries from every position, so
// a long text can overflow the stack and a costly pattern can run for ever. The matcher is
// therefore fed through an iterator that charges every byte it reads against two limits, the
// number of bytes read for one text and the depth of the matcher's stack; meeting either ends
// the work the way the engine gives up on a match that costs too much, with a std::regex_error
// (error_complexity or error_stack) whose text names the limit.
constexpr size_t regex_pattern_limit = 4096;
constexpr unsigned long long regex_step_limit = 1ull << 25;

// What the limits above throw. A search they end is no fault of its pattern.
class RegexBound : public std::regex_error {
  public:
    RegexBound(std::regex_constants::error_type code, std::string text)
        : std::regex_error(code), text(std::move(text)) {}
    const char* what() const noexcept override { return text.c_str(); }

  private:
    std::string text;
};

// The warning of an operation (its name) that a regex_error ended: a pattern the library calls
// invalid, or a search or replacement that one of the limits stopped.
void warn_regex_failure(const char* operation, const std::string& pattern, const std::regex_error& e);

// Runs the work on a thread whose stack is deep enough for long texts, waits for it and rethrows
// what it threw. Runs it in place, with a shallow depth limit, when no thread can be had.
void run_on_matcher_stack(const std::function<void()>& work);

// These throw std::regex_error.
std::regex compile_regex(const std::string& pattern);
bool regex_finds(const std::string& text, const std::regex& expression);
std::string regex_replace_all(const std::string& text, const std::regex& expression, const std::string& replacement);

}  // namespace ostrel::detail
