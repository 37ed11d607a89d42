/*
 * Checks the text that describes an OpenGL context and the capability values filled in along with
 * it. Most cases build an OpenGLDescription by hand and so control every input; the last one asks
 * the live context that GLTest provides. Expected lines are composed with label(), which keeps the
 * column width in one place. The line indexes depend on each other: the profile lines come as
 * version, renderer, vendor, GLSL version, profile and notes, and the capability report puts a
 * three-line header before them, so the profile is at index 4 in one and 7 in the other.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/opengl/OGL_diagnostics.h"
#include "runtime/logging.h"
#include "tests/graphics/opengl/gl_fixture_support.h"
#include "tests/support/log_capture.h"

using namespace ostrel;

namespace {

// The 39 must match the label width of the report, or each comparison of a labelled line fails. An
// empty name gives just the padding that continuation lines start with.
std::string label(const std::string& name) { return format_label(name, 39); }

OpenGLCapabilities zeroed() { return OpenGLCapabilities{}; }

}  // namespace

// Only the leading pair of numbers counts. Text after it is ignored, and "10.12" shows that a
// component may have more than one digit.
TEST(OGLDiagnostics, VersionTextsParseToMajorAndMinor) {
    struct Case {
        const char* text;
        int32_t major, minor;
    };
    const Case cases[] = {{"3.3.0", 3, 3},    {"4.6 (Core Profile) Mesa 22.3.6", 4, 6},
                          {"2.1 Mesa", 2, 1}, {"10.12", 10, 12},
                          {"", 0, 0},         {nullptr, 0, 0}};
    for (const Case& c : cases) {
        // Starting at -1 tells a written zero from an untouched output: empty and null texts must
        // store 0 in both.
        int32_t major = -1, minor = -1;
        OGL_parse_version(c.text, major, minor);
        EXPECT_EQ(major, c.major) << (c.text ? c.text : "null");
        EXPECT_EQ(minor, c.minor) << (c.text ? c.text : "null");
    }
}

TEST(OGLDiagnostics, ProfileLinesFollowTheMaskFromVersionThreeOn) {
    struct Case {
        const char* version;
        int32_t mask;
        int32_t profile;
        const char* text;
        bool core_notes;
    };
    // Mask 3 has both profile bits set and counts as compatibility, so that bit outranks the core
    // bit. "2.1 Mesa" has the core bit yet gives -1, because the version is judged before the
    // mask.
    const Case cases[] = {
        {"3.3 (Core Profile)", 1, 1, "core", true},
        {"4.6 (Compatibility Profile)", 2, 2, "compatibility ( legacy functions available )", false},
        {"4.5", 3, 2, "compatibility ( legacy functions available )", false},
        {"2.1 Mesa", 1, -1, "none ( pre 3.2 )", false},
        {"3.0", 0, -1, "none ( pre 3.2 )", false},
    };
    for (const Case& c : cases) {
        OpenGLDescription d{c.version, "llvmpipe", "Mesa", "3.30", c.mask};
        OpenGLCapabilities caps = zeroed();
        const std::vector<std::string> lines = OGL_profile_lines(d, caps);
        EXPECT_EQ(caps.profile, c.profile) << c.version;
        // Five description lines, plus two notes for a core profile. A wrong count ends the test
        // here, since the indexes below could run past the end.
        ASSERT_EQ(lines.size(), c.core_notes ? 7u : 5u) << c.version;
        EXPECT_EQ(lines[4], label("Profile") + c.text) << c.version;
        if (c.core_notes) {
            EXPECT_EQ(lines[5], label("") + "OpenGL Core Profile detected.");
            EXPECT_EQ(lines[6], label("") + "Deprecated functions are not available.");
        }
    }
    // The version line keeps the driver's text and appends the parsed pair in brackets, so "3.3.0
    // Mesa" ends in "(3.3)".
    OpenGLDescription d{"3.3.0 Mesa", "llvmpipe (LLVM 15.0.6, 256 bits)", "Mesa", "3.30", 1};
    OpenGLCapabilities caps = zeroed();
    const std::vector<std::string> lines = OGL_profile_lines(d, caps);
    EXPECT_EQ(lines[0], label("OpenGL Version") + "3.3.0 Mesa (3.3)");
    EXPECT_EQ(lines[1], label("Renderer") + "llvmpipe (LLVM 15.0.6, 256 bits)");
    EXPECT_EQ(lines[2], label("Vendor") + "Mesa");
    EXPECT_EQ(lines[3], label("GLSL Version") + "3.30");
}

TEST(OGLDiagnostics, CapabilityReportNotesRudimentaryLinesOnlyForAFixedWidth) {
    const OpenGLDescription d{"3.3", "r", "v", "3.30", 1};
    // The six floats are minimum, maximum and granularity, first for lines and then for points, as
    // the expected lines show.
    OpenGLCapabilities fixed{0, 0, 0, 1.0f, 1.0f, 0.125f, 1.0f, 2047.0f, 0.125f};
    const std::vector<std::string> lines = OGL_capability_lines(d, fixed);
    const std::vector<std::string> expected = {
        std::string(78, '='),
        "OPENGL CAPABILITIES",
        std::string(78, '='),
        label("OpenGL Version") + "3.3 (3.3)",
        label("Renderer") + "r",
        label("Vendor") + "v",
        label("GLSL Version") + "3.30",
        label("Profile") + "core",
        label("") + "OpenGL Core Profile detected.",
        label("") + "Deprecated functions are not available.",
        std::string(78, '-'),
        label("line size min") + "1",
        label("line size max") + "1",
        label("line support") + "since min and max line size is 1.0",
        label("") + "lines support is probably only rudimentary.",
        label("line size granularity") + "0.125",
        label("point size min") + "1",
        label("point size max") + "2047",
        label("point size granularity") + "0.125",
        std::string(78, '='),
    };
    EXPECT_EQ(lines, expected);

    // A maximum of 1.5 differs from the minimum, so the two lines on line support drop out: 18
    // lines instead of 20, with the granularity moving from index 15 to 13.
    OpenGLCapabilities wide{0, 0, 0, 1.0f, 1.5f, 0.1f, 1.0f, 64.0f, 0.5f};
    const std::vector<std::string> wide_lines = OGL_capability_lines(d, wide);
    EXPECT_EQ(wide_lines.size(), expected.size() - 2);
    EXPECT_EQ(wide_lines[12], label("line size max") + "1.5");
    EXPECT_EQ(wide_lines[13], label("line size granularity") + "0.1");
}

TEST(OGLDiagnostics, ErrorNames) {
    // 1287 lies just past the named codes and gets the fallback text.
    const std::pair<uint32_t, const char*> cases[] = {
        {0, "No error"},
        {1280, "Invalid enum (GL_INVALID_ENUM)"},
        {1281, "Invalid value (GL_INVALID_VALUE)"},
        {1282, "Invalid operation (GL_INVALID_OPERATION)"},
        {1283, "Stack overflow (GL_STACK_OVERFLOW)"},
        {1284, "Stack underflow (GL_STACK_UNDERFLOW)"},
        {1285, "Out of memory (GL_OUT_OF_MEMORY)"},
        {1286, "Invalid framebuffer operation (GL_INVALID_FRAMEBUFFER_OPERATION)"},
        {1287, "Unknown OpenGL error"},
    };
    for (const auto& [code, text] : cases) EXPECT_EQ(OGL_get_error_name(code), text) << code;
}

TEST(OGLDiagnostics, UniformCheckReportsEveryMissingCheckedUniform) {
    LogCapture log;
    // A program whose uniforms were never looked up is not the same as one that lacks them, so it
    // passes without a warning.
    ShaderProgram never_looked_up;
    EXPECT_TRUE(check_shader_uniforms("color", never_looked_up));
    EXPECT_TRUE(log.warnings().empty());

    ShaderProgram program;
    // Every slot first gets a location that counts as found, so only those set to -1 below can be
    // reported. OpenGL itself returns -1 for a name that is not an active uniform.
    for (UniformSlot& slot : program.uniforms) slot.location = 3;
    program.slot(ShaderProgram::U_VIEW_MATRIX).location = -1;
    program.slot(ShaderProgram::LIGHT_SPOT).location = -1;
    // Unchecked uniforms may be missing.
    program.slot(ShaderProgram::U_USE_TEXTURE).location = -1;
    program.slot(ShaderProgram::U_NORMAL_MATRIX).location = -1;
    EXPECT_FALSE(check_shader_uniforms("color_lights", program));
    EXPECT_EQ(log.warnings(), (std::vector<std::string>{"color_lights: uniform 'u_view_matrix' not found",
                                                        "color_lights: uniform 'lightSpot' not found"}));
}

using OGLDiagnosticsWindowTest = GLTest;

TEST_F(OGLDiagnosticsWindowTest, LiveContextReportsACoreProfileOfAtLeastThreeThree) {
    int32_t major = 0, minor = 0;
    OGL_get_version(major, minor);
    // Orders versions while the minor number has one digit: 3.3 gives 33 and 4.0 gives 40.
    EXPECT_GE(major * 10 + minor, 33);

    // Has to exist before the report is printed, or its lines are not captured.
    LogCapture log;
    OpenGLCapabilities caps = zeroed();
    OGL_print_capabilities(caps);
    EXPECT_EQ(caps.major, major);
    EXPECT_EQ(caps.minor, minor);
    EXPECT_EQ(caps.profile, 1);
    EXPECT_GE(caps.point_size_max, caps.point_size_min);
    const std::vector<std::string> lines = log.console();
    // 18 is the length of a core report without the two lines on line support, the shortest one
    // possible here.
    ASSERT_GE(lines.size(), 18u);
    EXPECT_EQ(lines[1], "OPENGL CAPABILITIES");
    EXPECT_EQ(lines[7], label("Profile") + "core");
    EXPECT_EQ(lines.back(), std::string(78, '='));
}
