#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/shell/Benchmark.h"

namespace {

// A project's path may hold any bytes but NUL; the report that names it is printed on the
// terminal and read as JSON, so a C1 control, DEL and a byte that is no UTF-8 show as \xNN.
TEST(ReportQuoting, BytesThatAreNoTextOfTheProjectPathShowAsEscapes) {
    auto b = std::make_unique<Benchmark>();
    b->offline = true;
    b->project = "a\xc2\x9b" "b\x9b" "c\x7f" "d\xc3\xa9.tarnwick";
    b->set_audio_config(512, 48000);
    const std::string report = b->report_text();
    EXPECT_NE(report.find(R"("project": "a\\xC2\\x9Bb\\x9Bc\\x7Fd)" "\xc3\xa9" R"(.tarnwick",)"), std::string::npos)
        << report;
    EXPECT_EQ(report.find('\x9b'), std::string::npos);
    EXPECT_EQ(report.find('\x7f'), std::string::npos);
}

}  // namespace
