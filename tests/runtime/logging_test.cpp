/*
 * Checks the text that the log functions write, through hooks and captured output in this process
 * and through child processes where the process itself matters. Two initialisers run before main,
 * in the order they stand: the first turns a restarted copy into the colour probe and exits, the
 * second switches colours off for ordinary tests. The probe must come first, or its own lines
 * would lose their colour. The colour test reads the probe through a pseudo-terminal, and the
 * thread test reads a forked writer through a pipe.
 */
#include "runtime/logging.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace ostrel;

namespace {

// The level name is padded to eight characters, so each header has the same length: 23 for the
// time, a space, 7 for "OSTREL.", 8 for the level and 2 for ": ", 41 in all. The tests cut lines
// at 24 and 41 on that basis.
const std::regex header_pattern(
    R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} OSTREL\.(ERROR   |WARNING |CONSOLE ): )");

// Captures one level's lines through its hook for the lifetime of the object.
struct CapturedLines {
    std::vector<std::string> lines;
    // The hook holds this, so the object must not be copied or moved. The destructor removes the
    // hook before lines is destroyed.
    explicit CapturedLines(void (*setter)(LogHook)) : set(setter) {
        set([this](const std::string& line) { lines.push_back(line); });
    }
    ~CapturedLines() { set(nullptr); }
    void (*set)(LogHook);
};

// The colour decision is taken once per process, so the colour cases log from a fresh process:
// this test program started again with the probe variable set logs two lines before main runs.
[[maybe_unused]] const bool colour_probe = [] {
    // In an ordinary run the variable is unset and start-up goes on to the tests.
    if (std::getenv("OSTREL_LOG_COLOUR_PROBE") == nullptr) return false;
    error("x");
    setenv("NO_COLOR", "1", 1);  // the decision is taken once
    console("y");
    // Leaves before main, so the probe's output holds its two lines and nothing from the test
    // framework.
    _exit(0);
}();

// The other tests read lines without colour codes, also when this program runs on a terminal.
[[maybe_unused]] const bool plain_lines = setenv("NO_COLOR", "1", 0) == 0;

// Starts this program again as the colour probe, its standard streams a pseudo-terminal and its
// TERM and NO_COLOR as given (nullptr: unset), and returns what it wrote.
std::string run_probe_on_terminal(const char* term, const char* no_color) {
    int master = -1;
    // The child gets the new terminal as standard input, output and error, and the parent holds
    // the other end in master.
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        term ? setenv("TERM", term, 1) : unsetenv("TERM");
        // The child inherits the NO_COLOR that plain_lines has set, so the unset case has to
        // remove it.
        no_color ? setenv("NO_COLOR", no_color, 1) : unsetenv("NO_COLOR");
        setenv("OSTREL_LOG_COLOUR_PROBE", "1", 1);
        // Starting the program anew runs its initialisers again and takes the colour decision
        // afresh; a plain fork would inherit a decision already taken.
        execl("/proc/self/exe", "logging_colour_probe", static_cast<char*>(nullptr));
        // Reached only when execl fails.
        _exit(127);
    }
    std::string text;
    char buffer[512];
    // Reads until the child has closed the terminal, which Linux reports on this end as an error
    // rather than as end of file, so -1 is the normal end. Reading before waitpid keeps the child
    // from blocking on a full terminal buffer.
    for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    waitpid(pid, nullptr, 0);
    close(master);
    return text;
}

}  // namespace

TEST(Logging, LineHasTimestampPrefixAndMessageWithoutSeparators) {
    CapturedLines console_lines(set_console_log_hook);
    CapturedLines warnings(set_warning_log_hook);
    CapturedLines errors(set_error_log_hook);
    console("rate ", 44100, " Hz, gain ", 0.5f);
    console(1234567.0, ' ', true, ' ', -3LL, ' ', 7u);
    warning("two\nlines");
    error("x");

    ASSERT_EQ(console_lines.lines.size(), 2u);
    // Tests run with a redirected standard output, so no colour codes appear.
    EXPECT_TRUE(std::regex_search(console_lines.lines[0], header_pattern));
    // Position 24 is just past the time and its space; 41 below also skips the level prefix.
    EXPECT_EQ(console_lines.lines[0].substr(24), "OSTREL.CONSOLE : rate 44100 Hz, gain 0.5");
    EXPECT_EQ(console_lines.lines[1].substr(41), "1.23457e+06 1 -3 7");
    ASSERT_EQ(warnings.lines.size(), 1u);
    // A newline inside a message does not split it: the hook gets one line for one call.
    EXPECT_EQ(warnings.lines[0].substr(24), "OSTREL.WARNING : two\nlines");
    ASSERT_EQ(errors.lines.size(), 1u);
    EXPECT_EQ(errors.lines[0].substr(24), "OSTREL.ERROR   : x");
}

TEST(Logging, HeaderSwitchRemovesTimestampAndPrefix) {
    CapturedLines lines(set_console_log_hook);
    log_header_enabled.console = false;
    console("bare");
    // Switched back before the assertions, because a failed ASSERT returns at once and would leave
    // the header off for later tests.
    log_header_enabled.console = true;
    ASSERT_EQ(lines.lines.size(), 1u);
    EXPECT_EQ(lines.lines[0], "bare");
}

TEST(Logging, EmptyHookWritesToTheStreamAgain) {
    { CapturedLines lines(set_console_log_hook); }
    // The block above has installed a hook and removed it again by passing nullptr, which must
    // send lines back to standard output. The stream adds the final newline that hooks do not get.
    testing::internal::CaptureStdout();
    console("back on the stream");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(std::regex_search(out, header_pattern));
    EXPECT_EQ(out.substr(41), "back on the stream\n");
}

TEST(Logging, ColourOnlyOnATerminalWithAUsableTerm) {
    struct Case {
        const char* term;      // nullptr: unset
        const char* no_color;  // nullptr: unset
        bool coloured;
    };
    // "Dumb" is coloured and "dumb" is not, so the comparison respects case. An empty NO_COLOR
    // still switches colours off: being set is what counts, not the value.
    const Case cases[] = {
        {"xterm", nullptr, true},    {"Dumb", nullptr, true},   {"dumb", nullptr, false},
        {"unknown", nullptr, false}, {nullptr, nullptr, false}, {"xterm", "", false},
    };
    for (const Case& c : cases) {
        const std::string out = run_probe_on_terminal(c.term, c.no_color);
        SCOPED_TRACE(c.term ? c.term : "(unset)");
        if (c.coloured) {
            // The colour covers the time and prefix and is reset before the message. The terminal
            // turns "\n" into "\r\n". The second line is still green although NO_COLOR was set
            // between the two.
            EXPECT_TRUE(std::regex_match(out, std::regex("\033\\[31m[-0-9: .]{23} OSTREL\\.ERROR   : \033\\[0mx\r\n"
                                                         "\033\\[32m[-0-9: .]{23} OSTREL\\.CONSOLE : \033\\[0my\r\n")))
                << out;
        } else {
            EXPECT_EQ(out.find('\033'), std::string::npos) << out;
        }
    }
}

TEST(Logging, LinesFromManyThreadsNeverInterleave) {
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipe_ends[1], STDOUT_FILENO);
        close(pipe_ends[0]);
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([t] {
                // Thread t fills its lines with the letter 'a' + t, so a line mixed from two
                // threads shows up.
                for (int i = 0; i < 500; ++i) console("thread ", t, " line ", i, " ", std::string(40, 'a' + t));
            });
        for (auto& thread : threads) thread.join();
        // _exit does not flush stdio buffers, so the count below also requires that each line has
        // left the process when console returns.
        _exit(0);
    }
    // While the parent still held a write end, read would never report the end and the loop below
    // would hang.
    close(pipe_ends[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(pipe_ends[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    waitpid(pid, nullptr, 0);
    close(pipe_ends[0]);

    // The back reference demands one letter 40 times over. The check in the loop then ties it to
    // the thread number, so thread 3 must show 'd'.
    const std::regex line_pattern(R"(^[-0-9: .]{23} OSTREL\.CONSOLE : thread (\d) line \d+ ([a-h])\2{39}$)");
    size_t count = 0;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1, ++count) {
        const std::string line = text.substr(start, end - start);
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, line_pattern)) << line;
        EXPECT_EQ(m[2].str()[0], 'a' + std::stoi(m[1].str()));
    }
    // 8 threads of 500 lines each; an unfinished last line would not be counted.
    EXPECT_EQ(count, 4000u);
}

TEST(Logging, LabelsAndRulers) {
    EXPECT_EQ(format_label("sample rate", 15), "sample rate     : ");
    // A label longer than the width is kept whole, not cut.
    EXPECT_EQ(format_label(std::string(40, 'x'), 39), std::string(40, 'x') + " : ");
    // The default width is 39: three letters and 36 spaces.
    EXPECT_EQ(format_label("abc"), "abc" + std::string(36, ' ') + " : ");
    EXPECT_EQ(separator_line(true, 78), std::string(78, '='));
    EXPECT_EQ(separator_line(false, 3), "---");
    EXPECT_EQ(separator_line(false, 0), "");
}
