#include "tables/table_regex.h"

#include <pthread.h>

#include <cstddef>
#include <exception>
#include <iterator>

#include "runtime/logging.h"

namespace ostrel::detail {
namespace {

// The pages are only touched as deep as the matcher goes; the sanitizers take about 1.6 KB of
// stack per byte consumed by a small looping pattern, so this holds a match over some 150 KB.
constexpr size_t matcher_stack_size = size_t{256} << 20;
// Room kept below the depth limit for the frames between two reads and for the throw.
constexpr size_t matcher_stack_reserve = size_t{1} << 20;
// In place there is only what is left of the caller's stack.
constexpr size_t in_place_depth_limit = size_t{256} << 10;

// Set by the thread that runs the matcher; read by every byte the matcher reads.
struct MatcherBudget {
    const char* stack_top = nullptr;
    size_t depth_limit = 0;
    unsigned long long steps_left = 0;
};
thread_local MatcherBudget* budget = nullptr;

void charge_step() {
    MatcherBudget* b = budget;
    if (b == nullptr) return;
    if (b->steps_left == 0)
        throw RegexBound(
            std::regex_constants::error_complexity,
            "the matcher gave up after reading " + std::to_string(regex_step_limit) + " bytes of one cell");
    --b->steps_left;
    const char* here = static_cast<const char*>(__builtin_frame_address(0));
    if (b->stack_top > here && static_cast<size_t>(b->stack_top - here) > b->depth_limit)
        throw RegexBound(std::regex_constants::error_stack, "the matcher gave up at its stack depth limit of " +
                                                                std::to_string(b->depth_limit) + " bytes");
}

// A plain pointer over the cell's bytes that charges each read.
class ChargedIterator {
  public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    ChargedIterator() = default;
    explicit ChargedIterator(const char* at) : at(at) {}
    reference operator*() const {
        charge_step();
        return *at;
    }
    pointer operator->() const { return at; }
    ChargedIterator& operator++() {
        ++at;
        return *this;
    }
    ChargedIterator operator++(int) {
        ChargedIterator before = *this;
        ++at;
        return before;
    }
    ChargedIterator& operator--() {
        --at;
        return *this;
    }
    ChargedIterator operator--(int) {
        ChargedIterator before = *this;
        --at;
        return before;
    }
    bool operator==(const ChargedIterator& other) const { return at == other.at; }
    bool operator!=(const ChargedIterator& other) const { return at != other.at; }

  private:
    const char* at = nullptr;
};

struct MatcherJob {
    const std::function<void()>* work;
    size_t depth_limit;
    std::exception_ptr failure;
};

void* run_job(void* argument) {
    auto* job = static_cast<MatcherJob*>(argument);
    MatcherBudget own;
    own.stack_top = static_cast<const char*>(__builtin_frame_address(0));
    own.depth_limit = job->depth_limit;
    MatcherBudget* outer = budget;
    budget = &own;
    try {
        (*job->work)();
    } catch (...) {
        job->failure = std::current_exception();
    }
    budget = outer;
    return nullptr;
}

// Every text gets the whole step allowance; the stack top stays that of the work.
void start_text() {
    if (budget != nullptr) budget->steps_left = regex_step_limit;
}

}  // namespace

void warn_regex_failure(const char* operation, const std::string& pattern, const std::regex_error& e) {
    if (dynamic_cast<const RegexBound*>(&e) != nullptr)
        warning("'", operation, "' :: ", "the regex '", pattern,
                "' was stopped by a limit, not for being invalid: ", e.what());
    else
        warning("'", operation, "' :: ", "invalid regex '", pattern, "': ", e.what());
}

void run_on_matcher_stack(const std::function<void()>& work) {
    MatcherJob job{&work, matcher_stack_size - matcher_stack_reserve, nullptr};
    pthread_attr_t attributes;
    bool started = false;
    pthread_t thread;
    if (pthread_attr_init(&attributes) == 0) {
        started = pthread_attr_setstacksize(&attributes, matcher_stack_size) == 0 &&
                  pthread_create(&thread, &attributes, run_job, &job) == 0;
        pthread_attr_destroy(&attributes);
    }
    if (started) {
        pthread_join(thread, nullptr);
    } else {
        job.depth_limit = in_place_depth_limit;
        run_job(&job);
    }
    if (job.failure) std::rethrow_exception(job.failure);
}

std::regex compile_regex(const std::string& pattern) {
    // The compiler recurses for every nesting level of the pattern.
    if (pattern.size() > regex_pattern_limit)
        throw RegexBound(std::regex_constants::error_complexity,
                         "the pattern is longer than " + std::to_string(regex_pattern_limit) + " bytes");
    return std::regex(pattern, std::regex::ECMAScript);
}

bool regex_finds(const std::string& text, const std::regex& expression) {
    start_text();
    const char* begin = text.data();
    return std::regex_search(ChargedIterator(begin), ChargedIterator(begin + text.size()), expression);
}

std::string regex_replace_all(const std::string& text, const std::regex& expression, const std::string& replacement) {
    start_text();
    const char* begin = text.data();
    std::string out;
    std::regex_replace(std::back_inserter(out), ChargedIterator(begin), ChargedIterator(begin + text.size()),
                       expression, replacement);
    return out;
}

}  // namespace ostrel::detail
