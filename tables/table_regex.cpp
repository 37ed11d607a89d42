#include "tables/table_regex.h"

#include <pthread.h>

#include <exception>

namespace ostrel::detail {
namespace {

// A text at the limit takes about 5 MB of stack with the sanitizers; the pages are only
// touched as deep as the matcher goes.
constexpr size_t matcher_stack_size = size_t{64} << 20;

void check_length(size_t length) {
    if (length > regex_text_limit) throw std::regex_error(std::regex_constants::error_complexity);
}

struct MatcherJob {
    const std::function<void()>* work;
    std::exception_ptr failure;
};

void* run_job(void* argument) {
    auto* job = static_cast<MatcherJob*>(argument);
    try {
        (*job->work)();
    } catch (...) {
        job->failure = std::current_exception();
    }
    return nullptr;
}

}  // namespace

void run_on_matcher_stack(const std::function<void()>& work) {
    MatcherJob job{&work, nullptr};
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
        run_job(&job);
    }
    if (job.failure) std::rethrow_exception(job.failure);
}

std::regex compile_regex(const std::string& pattern) {
    // The compiler recurses for every nesting level of the pattern.
    check_length(pattern.size());
    return std::regex(pattern, std::regex::ECMAScript);
}

bool regex_finds(const std::string& text, const std::regex& expression) {
    check_length(text.size());
    return std::regex_search(text, expression);
}

std::string regex_replace_all(const std::string& text, const std::regex& expression, const std::string& replacement) {
    check_length(text.size());
    return std::regex_replace(text, expression, replacement);
}

}  // namespace ostrel::detail
