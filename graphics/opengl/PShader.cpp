/*
 * Compiles and links shader stages into one program, then feeds its uniforms either by name or
 * through four fixed slots. A successful load looks up the slot locations, and update_matrices
 * later uploads to them just the values that differ from its previous call. The setters that can
 * write an int or a 4x4 matrix clear matrix_cache_valid, because they may overwrite a slot's
 * uniform behind that cache. Program id 0 means nothing is loaded, and the setters then return
 * without touching GL. Uniform uploads reach the current program, so use() has to come first.
 */
#include "graphics/opengl/PShader.h"

#include <utility>

#include "graphics/opengl/GLStateCache.h"
#include "graphics/opengl/OGL_diagnostics.h"
#include "graphics/opengl/gl_api.h"
#include "runtime/logging.h"

namespace ostrel {

namespace {

// Longer logs are cut: GL writes at most this many characters, the closing zero included.
constexpr GLsizei INFO_LOG_SIZE = 1024;

void warn_missing(const std::string& uniform) {
    warning("shader uniform '", uniform,
            "' was not found or is not used. this might be intentional or maybe the uniform name is misspelled.");
}

// Compiles one stage; the shader object is returned even when it failed, so it can be deleted.
GLuint compile_stage(GLenum type, const std::string& source, bool& ok) {
    // The flag is cleared on failure and never set to true here, so one flag can gather the
    // results of several stages.
    const GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    // The null length array tells GL that the text ends at its zero byte.
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint status = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status != GL_TRUE) {
        char log[INFO_LOG_SIZE] = {};
        glGetShaderInfoLog(shader, INFO_LOG_SIZE, nullptr, log);
        error("Shader Compilation Error (Type: ", type, ")\n", log);
        ok = false;
    }
    return shader;
}

// The comparison is exact, with no tolerance, so even the smallest change in one element causes an
// upload.
bool differs(const mat4& a, const mat4& b) {
    for (size_t i = 0; i < a.size(); ++i) {
        // A NaN never equals itself, so a matrix holding one is uploaded every time.
        if (!(a[i] == b[i])) return true;
    }
    return false;
}

// GL numbers uniform locations from 0 upwards and answers -1 for a name the program lacks.
bool real_location(int32_t location) { return location >= 0; }

}  // namespace

PShader::PShader(std::string shader_name) : name(std::move(shader_name)) {
    uniform_location_cache.max_load_factor(1.0f);
}

PShader::~PShader() {
    if (program.id != 0) glDeleteProgram(program.id);
}

bool PShader::load(const std::string& vertex_source, const std::string& fragment_source,
                   const std::string& geometry_source) {
    // A freshly linked program does not hold the matrices sent to an earlier one, so the next
    // update_matrices must upload everything.
    matrix_cache_valid = false;
    bool ok = true;
    const GLuint vertex = compile_stage(GL_VERTEX_SHADER, vertex_source, ok);
    const GLuint fragment = compile_stage(GL_FRAGMENT_SHADER, fragment_source, ok);
    const bool has_geometry = !geometry_source.empty();
    const GLuint geometry = has_geometry ? compile_stage(GL_GEOMETRY_SHADER, geometry_source, ok) : 0;

    // The link is attempted even after a failed stage, so its log is reported too.
    program.id = glCreateProgram();
    glAttachShader(program.id, vertex);
    glAttachShader(program.id, fragment);
    if (has_geometry) glAttachShader(program.id, geometry);
    glLinkProgram(program.id);
    GLint linked = GL_FALSE;
    glGetProgramiv(program.id, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        char log[INFO_LOG_SIZE] = {};
        glGetProgramInfoLog(program.id, INFO_LOG_SIZE, nullptr, log);
        error("Shader Linking Error\n", log);
        ok = false;
    }
    // An attached shader is merely marked for deletion here; GL frees it once the program that
    // holds it goes away.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    if (has_geometry) glDeleteShader(geometry);

    if (ok) {
        // Locations exist only after a successful link, so the lookup cannot happen earlier.
        update_uniform_locations();
    } else {
        glDeleteProgram(program.id);
        // The id 0 is what the other methods test for, and it keeps the destructor from deleting
        // the program again.
        program.id = 0;
    }
    return ok;
}

void PShader::use() {
    if (program.id == 0) return;
    gl_state_cache.use_program(program.id);
    in_use = true;
}

void PShader::unuse() {
    // Unbinds whatever program is current, even one that another shader made current. Likewise
    // in_use follows the calls on this object alone: another shader's use() does not clear it.
    gl_state_cache.use_program(0);
    in_use = false;
}

int32_t PShader::get_uniform_location(const std::string& uniform) {
    if (program.id == 0) return 0;
    const auto found = uniform_location_cache.find(uniform);
    if (found != uniform_location_cache.end()) return found->second;
    const int32_t location = glGetUniformLocation(program.id, uniform.c_str());
    if (location < 0) warn_missing(uniform);
    // A missing name is stored with its -1 too, so repeated lookups through this method warn once
    // per name.
    uniform_location_cache.emplace(uniform, location);
    return location;
}

// Asks GL on each call and neither reads nor fills the location cache.
bool PShader::has_uniform(const std::string& uniform) {
    if (program.id == 0) return false;
    if (glGetUniformLocation(program.id, uniform.c_str()) != -1) return true;
    if (warn_missing_uniforms) warn_missing(uniform);
    return false;
}

int32_t PShader::setter_location(const std::string& uniform) {
    // Asking GL first means get_uniform_location is reached only for names that exist. Its own
    // warning ignores warn_missing_uniforms, so calling it directly for a missing name would warn
    // even with the flag off.
    if (glGetUniformLocation(program.id, uniform.c_str()) == -1) {
        if (warn_missing_uniforms) warn_missing(uniform);
        return -1;
    }
    return get_uniform_location(uniform);
}

void PShader::set_uniform(const std::string& uniform, int v) {
    if (program.id == 0) return;
    // The name may be that of the texture unit slot. Say the cached unit is 0 and this sets 3: an
    // update_matrices with unit 0 would see no change and leave 3 in place, were the cache still
    // valid.
    matrix_cache_valid = false;
    const int32_t location = setter_location(uniform);
    if (location != -1) glUniform1i(location, v);
}

void PShader::set_uniform(const std::string& uniform, int a, int b) {
    if (program.id == 0) return;
    const int32_t location = setter_location(uniform);
    if (location != -1) glUniform2i(location, a, b);
}

void PShader::set_uniform(const std::string& uniform, float v) {
    if (program.id == 0) return;
    const int32_t location = setter_location(uniform);
    if (location != -1) glUniform1f(location, v);
}

void PShader::set_uniform(const std::string& uniform, float a, float b) {
    if (program.id == 0) return;
    const int32_t location = setter_location(uniform);
    if (location != -1) glUniform2f(location, a, b);
}

void PShader::set_uniform(const std::string& uniform, const std::array<float, 2>& v) {
    if (program.id == 0) return;
    const int32_t location = setter_location(uniform);
    if (location != -1) glUniform2fv(location, 1, v.data());
}

void PShader::set_uniform(const std::string& uniform, const std::array<float, 3>& v) {
    if (program.id == 0) return;
    const int32_t location = setter_location(uniform);
    if (location != -1) glUniform3fv(location, 1, v.data());
}

void PShader::set_uniform(const std::string& uniform, const std::array<float, 4>& v) {
    if (program.id == 0) return;
    const int32_t location = setter_location(uniform);
    if (location != -1) glUniform4fv(location, 1, v.data());
}

void PShader::set_uniform(const std::string& uniform, const std::array<float, 9>& m) {
    if (program.id == 0) return;
    const int32_t location = setter_location(uniform);
    // GL_FALSE means no transposing: the nine floats are taken column by column.
    if (location != -1) glUniformMatrix3fv(location, 1, GL_FALSE, m.data());
}

void PShader::set_uniform(const std::string& uniform, const mat4& m) {
    if (program.id == 0) return;
    // This may overwrite one of the three slot matrices, which the cached copies would not show.
    matrix_cache_valid = false;
    const int32_t location = setter_location(uniform);
    if (location != -1) glUniformMatrix4fv(location, 1, GL_FALSE, m.data());
}

void PShader::set_uniform_texture(const std::string& uniform, uint32_t texture_id, int32_t unit) {
    if (program.id == 0) return;
    matrix_cache_valid = false;
    // The texture is bound whether or not the sampler exists.
    gl_state_cache.bind_texture_2d(static_cast<uint32_t>(unit), texture_id);
    const int32_t location = setter_location(uniform);
    // A sampler takes the index of the texture unit, not the texture's name.
    if (location != -1) glUniform1i(location, unit);
}

// Virtual and called from load, so a derived class that overrides it gets its own lookup run after
// each successful link.
void PShader::update_uniform_locations() {
    for (ShaderProgram::Slot s : {ShaderProgram::U_MODEL_MATRIX, ShaderProgram::U_VIEW_MATRIX,
                                  ShaderProgram::U_PROJECTION_MATRIX, ShaderProgram::U_TEXTURE_UNIT}) {
        UniformSlot& slot = program.slot(s);
        slot.location = program.lookup_uniform_location(slot.name);
    }
}

void PShader::update_matrices(const mat4& model, const mat4& view, const mat4& projection, int32_t texture_unit) {
    if (!auto_update_matrices) return;
    // Each entry pairs a slot with the new matrix first and the cached one second.
    const std::pair<ShaderProgram::Slot, std::pair<const mat4*, const mat4*>> uploads[] = {
        {ShaderProgram::U_MODEL_MATRIX, {&model, &cached_model_matrix}},
        {ShaderProgram::U_VIEW_MATRIX, {&view, &cached_view_matrix}},
        {ShaderProgram::U_PROJECTION_MATRIX, {&projection, &cached_projection_matrix}},
    };
    for (const auto& [slot, matrices] : uploads) {
        const int32_t location = program.slot(slot).location;
        // A shader need not declare all the slots; those without a location are passed over.
        if (!real_location(location)) continue;
        if (!matrix_cache_valid || differs(*matrices.first, *matrices.second)) {
            glUniformMatrix4fv(location, 1, GL_FALSE, matrices.first->data());
        }
    }
    const int32_t unit_location = program.slot(ShaderProgram::U_TEXTURE_UNIT).location;
    // The unit follows the same rule as the matrices: sent when the cache is invalid or the number
    // has changed.
    if (real_location(unit_location) && (!matrix_cache_valid || texture_unit != cached_texture_unit)) {
        glUniform1i(unit_location, texture_unit);
    }
    // The copies come after the loop, because the upload table points at these very members;
    // copying sooner would make each comparison find no difference.
    cached_model_matrix = model;
    cached_view_matrix = view;
    cached_projection_matrix = projection;
    cached_texture_unit = texture_unit;
    matrix_cache_valid = true;
}

bool PShader::check_uniforms() const { return check_shader_uniforms(name, program); }

}  // namespace ostrel
