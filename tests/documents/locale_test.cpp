/*
 * Checks that XML and JSON documents read and write numbers with a decimal point even when the C
 * locale uses a comma. A guard object switches LC_NUMERIC for the whole process and puts the old
 * setting back when it is destroyed. If no suitable locale can be found or built, the test is
 * skipped.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "documents/documents.h"
#include "documents/json_parser.h"
#include "temp_folder.h"

using namespace ostrel;

namespace {

// Switches numbers to a decimal comma for its lifetime; false when no such locale can be had.
// Machines without installed locales can still build one from the glibc sources.
struct DecimalCommaLocale {
    TempFolder dir;
    std::string saved;
    bool active = false;

    DecimalCommaLocale() {
        const char* previous = std::setlocale(LC_NUMERIC, nullptr);
        // The string returned by setlocale may be overwritten by the next call, so it is copied
        // first.
        saved = previous ? previous : "C";
        if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
            const std::string command =
                "localedef -i de_DE -f UTF-8 '" + dir.file("de_DE.UTF-8") + "' > /dev/null 2>&1";
            if (std::system(command.c_str()) == 0) {
                // LOCPATH makes glibc search this folder. It is needed only while the locale is
                // loaded and is removed again afterwards.
                setenv("LOCPATH", dir.path.c_str(), 1);
                std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
                unsetenv("LOCPATH");
            }
        }
        // The separator actually in force decides, not the return values of the calls above.
        active = std::string(std::localeconv()->decimal_point) == ",";
    }
    ~DecimalCommaLocale() { std::setlocale(LC_NUMERIC, saved.c_str()); }
};

}  // namespace

TEST(Locale, DocumentNumbersIgnoreTheProcessLocale) {
    DecimalCommaLocale locale;
    if (!locale.active) GTEST_SKIP() << "no locale with a decimal comma available";

    XML x("x");
    x.setFloat("f", 1.5f);
    // Stored as text to test reading alone: a conversion that follows the locale would stop at the
    // point and return 2.
    x.setString("g", "2.25");
    x.setFloatContent(0.75f);
    EXPECT_EQ(x.toString(), R"(<x f="1.5" g="2.25">0.75</x>)");
    EXPECT_FLOAT_EQ(x.getFloat("g"), 2.25f);
    EXPECT_FLOAT_EQ(x.getFloatContent(), 0.75f);

    JSONArray a;
    a.append(0.5f);
    EXPECT_EQ(a.format(0), "[0.5]");
    EXPECT_DOUBLE_EQ(json_parser("[2.25]").parse_root_array()->values()[0].float_value, 2.25);
}
