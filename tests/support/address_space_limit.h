#pragma once
// Memory that runs out: the check runs in a child process whose address space may grow by only
// so many bytes beyond what it holds when it starts. The address sanitizer reserves far more
// address space than any such limit allows, so under it no child is run.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <fstream>
#include <functional>

#if defined(__SANITIZE_ADDRESS__)
#define OSTREL_TEST_ADDRESS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OSTREL_TEST_ADDRESS_SANITIZED 1
#endif
#endif

enum class LimitedRun { passed, failed, crashed, not_run };

// What became of the check (true: passed) in a child that may take `extra` more bytes.
inline LimitedRun run_with_address_space_limit(size_t extra, const std::function<bool()>& check) {
#if defined(OSTREL_TEST_ADDRESS_SANITIZED)
    (void)extra;
    (void)check;
    return LimitedRun::not_run;
#else
    const pid_t child = fork();
    if (child < 0) return LimitedRun::not_run;
    if (child == 0) {
        rlimit limit{};
        getrlimit(RLIMIT_AS, &limit);
        std::ifstream status("/proc/self/statm");
        size_t pages = 0;
        status >> pages;
        limit.rlim_cur = pages * static_cast<size_t>(sysconf(_SC_PAGE_SIZE)) + extra;
        if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(77);
        _exit(check() ? 0 : 1);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) return LimitedRun::not_run;
    if (!WIFEXITED(status)) return LimitedRun::crashed;
    if (WEXITSTATUS(status) == 77) return LimitedRun::not_run;
    return WEXITSTATUS(status) == 0 ? LimitedRun::passed : LimitedRun::failed;
#endif
}
