#pragma once
// A disk that fills up for real: `check` runs in a child process with its own mount namespace,
// with a memory file system of `size` (as mount takes it, "64k") mounted on `disk`.

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

// Skips the test where no private mount can be made; else expects `check` to return true.
inline void expect_on_small_disk(const std::filesystem::path& disk, const char* size,
                                 const std::function<bool()>& check) {
    std::filesystem::create_directories(disk);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (unshare(CLONE_NEWNS) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) _exit(77);
        if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(77);
        const std::string options = std::string("size=") + size;
        if (mount("tmpfs", disk.c_str(), "tmpfs", 0, options.c_str()) != 0) _exit(77);
        _exit(check() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no private mount of a memory file system here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
