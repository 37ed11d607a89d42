/*
 * Turns what the current GL context reports about itself into text lines, and checks shader
 * programs for the uniforms they need. The printing functions read the driver's strings into an
 * OpenGLDescription, pass it to the line builders, which make no GL calls, and send each line to
 * the console. The version numbers are parsed from the version text, and the parsed major decides
 * whether a profile is looked up. The full report also expects the line and point values to be in
 * the OpenGLCapabilities already.
 */
#include "graphics/opengl/OGL_diagnostics.h"

#include <locale>
#include <sstream>

#include "graphics/opengl/gl_api.h"
#include "runtime/logging.h"

namespace ostrel {

namespace {

constexpr int REPORT_WIDTH = 78;

// glGetString returns null when the query fails, and building a std::string from null is
// undefined. A failed query therefore becomes an empty text.
std::string gl_text(GLenum name) {
    const GLubyte* text = glGetString(name);
    return text != nullptr ? reinterpret_cast<const char*>(text) : std::string();
}

// The classic locale keeps the decimal point a '.' whatever the global locale is. The default
// format drops trailing zeros: 0.125f gives "0.125" and 1.0f gives "1".
std::string number_text(float v) {
    std::ostringstream s;
    s.imbue(std::locale::classic());
    s << v;
    return s.str();
}

std::string row(const std::string& label, const std::string& value) { return format_label(label) + value; }

// Reads the leading decimal digits at text; returns where they end.
const char* read_number(const char* text, int32_t& value) {
    // Cleared first, so a text that does not begin with a digit gives 0 and the returned pointer
    // equals text.
    value = 0;
    while (*text >= '0' && *text <= '9') {
        value = value * 10 + (*text - '0');
        ++text;
    }
    return text;
}

// The line and point values of the context, in the order the report lists them.
void query_line_and_point_values(OpenGLCapabilities& caps) {
    GLfloat range[2] = {0, 0};
    glGetFloatv(GL_LINE_WIDTH_RANGE, range);
    caps.line_width_min = range[0];
    caps.line_width_max = range[1];
    glGetFloatv(GL_LINE_WIDTH_GRANULARITY, &caps.line_width_granularity);
    // Reset between the queries: if the second one writes nothing, the point sizes come out as 0
    // and not as the line widths.
    range[0] = range[1] = 0;
    glGetFloatv(GL_POINT_SIZE_RANGE, range);
    caps.point_size_min = range[0];
    caps.point_size_max = range[1];
    glGetFloatv(GL_POINT_SIZE_GRANULARITY, &caps.point_size_granularity);
}

OpenGLDescription describe_context() {
    OpenGLDescription d;
    d.version = gl_text(GL_VERSION);
    d.renderer = gl_text(GL_RENDERER);
    d.vendor = gl_text(GL_VENDOR);
    d.shading_language = gl_text(GL_SHADING_LANGUAGE_VERSION);
    int32_t major = 0;
    int32_t minor = 0;
    OGL_parse_version(d.version.c_str(), major, minor);
    // Profiles came with GL 3.2, so an older major is not asked. The mask starts at 0, which reads
    // as no profile if the query writes nothing.
    if (major >= 3) {
        GLint mask = 0;
        glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &mask);
        d.profile_mask = mask;
    }
    return d;
}

}  // namespace

// "4.6.0" gives 4 and 6, and "4" gives 4 and 0. "OpenGL ES 3.0" gives 0 and 0, because the major
// stops at the 'O' and the minor at the 'p'. Null gives 0 and 0 too.
void OGL_parse_version(const char* text, int32_t& major, int32_t& minor) {
    major = 0;
    minor = 0;
    if (text == nullptr) return;
    const char* end = read_number(text, major);
    // The minor starts one character after the major, whatever that character is.
    if (*end != '\0') read_number(end + 1, minor);
}

std::vector<std::string> OGL_profile_lines(const OpenGLDescription& d, OpenGLCapabilities& out) {
    OGL_parse_version(d.version.c_str(), out.major, out.minor);
    std::vector<std::string> lines;
    lines.push_back(
        row("OpenGL Version", d.version + " (" + std::to_string(out.major) + "." + std::to_string(out.minor) + ")"));
    lines.push_back(row("Renderer", d.renderer));
    lines.push_back(row("Vendor", d.vendor));
    lines.push_back(row("GLSL Version", d.shading_language));
    std::string profile_text = "none ( pre 3.2 )";
    // Set before the tests, so a reused struct does not keep an earlier profile. A major below 3,
    // or a mask with neither bit, leaves -1 and the "none" text.
    out.profile = -1;
    if (out.major >= 3) {
        if ((d.profile_mask & GL_CONTEXT_CORE_PROFILE_BIT) != 0) {
            profile_text = "core";
            out.profile = 1;
        }
        // A separate test, not an else: with both bits set, compatibility wins.
        if ((d.profile_mask & GL_CONTEXT_COMPATIBILITY_PROFILE_BIT) != 0) {
            profile_text = "compatibility ( legacy functions available )";
            out.profile = 2;
        }
    }
    lines.push_back(row("Profile", profile_text));
    if (out.profile == 1) {
        lines.push_back(row("", "OpenGL Core Profile detected."));
        lines.push_back(row("", "Deprecated functions are not available."));
    }
    return lines;
}

// caps is input and output: the line and point values must be there on entry, while major, minor
// and profile are filled in by OGL_profile_lines.
std::vector<std::string> OGL_capability_lines(const OpenGLDescription& d, OpenGLCapabilities& caps) {
    std::vector<std::string> lines;
    lines.push_back(separator_line(true, REPORT_WIDTH));
    lines.push_back("OPENGL CAPABILITIES");
    lines.push_back(separator_line(true, REPORT_WIDTH));
    // The returned vector lives until the loop ends, so its strings can be moved out instead of
    // copied.
    for (std::string& line : OGL_profile_lines(d, caps)) lines.push_back(std::move(line));
    lines.push_back(separator_line(false, REPORT_WIDTH));
    lines.push_back(row("line size min", number_text(caps.line_width_min)));
    lines.push_back(row("line size max", number_text(caps.line_width_max)));
    if (caps.line_width_min == 1.0f && caps.line_width_max == 1.0f) {
        lines.push_back(row("line support", "since min and max line size is 1.0"));
        lines.push_back(row("", "lines support is probably only rudimentary."));
    }
    lines.push_back(row("line size granularity", number_text(caps.line_width_granularity)));
    lines.push_back(row("point size min", number_text(caps.point_size_min)));
    lines.push_back(row("point size max", number_text(caps.point_size_max)));
    lines.push_back(row("point size granularity", number_text(caps.point_size_granularity)));
    lines.push_back(separator_line(true, REPORT_WIDTH));
    return lines;
}

void OGL_print_profile(OpenGLCapabilities& out) {
    for (const std::string& line : OGL_profile_lines(describe_context(), out)) console(line);
}

void OGL_print_capabilities(OpenGLCapabilities& out) {
    const OpenGLDescription d = describe_context();
    // Has to run before OGL_capability_lines, which prints these values from out.
    query_line_and_point_values(out);
    for (const std::string& line : OGL_capability_lines(d, out)) console(line);
}

void OGL_get_version(int32_t& major, int32_t& minor) {
    const GLubyte* text = glGetString(GL_VERSION);
    // A null text needs no check here, since OGL_parse_version answers it with 0 and 0.
    OGL_parse_version(reinterpret_cast<const char*>(text), major, minor);
}

// Translates a code the caller already holds. It makes no GL call, so the context's error flag
// stays as it is.
std::string OGL_get_error_name(uint32_t code) {
    switch (code) {
        case GL_NO_ERROR:
            return "No error";
        case GL_INVALID_ENUM:
            return "Invalid enum (GL_INVALID_ENUM)";
        case GL_INVALID_VALUE:
            return "Invalid value (GL_INVALID_VALUE)";
        case GL_INVALID_OPERATION:
            return "Invalid operation (GL_INVALID_OPERATION)";
        case GL_STACK_OVERFLOW:
            return "Stack overflow (GL_STACK_OVERFLOW)";
        case GL_STACK_UNDERFLOW:
            return "Stack underflow (GL_STACK_UNDERFLOW)";
        case GL_OUT_OF_MEMORY:
            return "Out of memory (GL_OUT_OF_MEMORY)";
        case GL_INVALID_FRAMEBUFFER_OPERATION:
            return "Invalid framebuffer operation (GL_INVALID_FRAMEBUFFER_OPERATION)";
        default:
            return "Unknown OpenGL error";
    }
}

void OGL_trace(const char*) {}

bool check_shader_uniforms(const std::string& name, const ShaderProgram& program) {
    // The uniforms every lit, textured program must have; the rest are optional per role.
    static constexpr ShaderProgram::Slot checked[] = {ShaderProgram::U_MODEL_MATRIX,
                                                      ShaderProgram::U_VIEW_MATRIX,
                                                      ShaderProgram::U_PROJECTION_MATRIX,
                                                      ShaderProgram::U_VIEW_PROJECTION_MATRIX,
                                                      ShaderProgram::U_TEXTURE_UNIT,
                                                      ShaderProgram::AMBIENT,
                                                      ShaderProgram::SPECULAR,
                                                      ShaderProgram::EMISSIVE,
                                                      ShaderProgram::SHININESS,
                                                      ShaderProgram::LIGHT_COUNT,
                                                      ShaderProgram::LIGHT_POSITION,
                                                      ShaderProgram::LIGHT_NORMAL,
                                                      ShaderProgram::LIGHT_AMBIENT,
                                                      ShaderProgram::LIGHT_DIFFUSE,
                                                      ShaderProgram::LIGHT_SPECULAR,
                                                      ShaderProgram::LIGHT_FALLOFF,
                                                      ShaderProgram::LIGHT_SPOT};
    bool all_found = true;
    for (ShaderProgram::Slot s : checked) {
        const UniformSlot& slot = program.slot(s);
        // The loop goes on after a missing uniform, so one call warns about each absent one and
        // not just the first.
        if (slot.location != UniformSlot::NOT_FOUND) continue;
        warning(name, ": uniform '", slot.name, "' not found");
        all_found = false;
    }
    return all_found;
}

}  // namespace ostrel
