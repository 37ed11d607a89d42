#pragma once
// One linked GL program made of a vertex, a fragment and an optional geometry stage, with the
// uniform locations it has looked up and the matrices it uploaded last. Main (GL) thread only;
// the setters and update_matrices act on the current program, which the caller makes current.

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "graphics/mat4.h"
#include "graphics/opengl/ShaderProgram.h"

namespace ostrel {

class PShader {
  public:
    explicit PShader(std::string name);
    virtual ~PShader();
    PShader(const PShader&) = delete;
    PShader& operator=(const PShader&) = delete;

    // Compiles and links; false (the program deleted, id 0) when a stage or the link failed.
    bool load(const std::string& vertex_source, const std::string& fragment_source, const std::string& geometry_source);
    void use();
    void unuse();
    int32_t get_uniform_location(const std::string& uniform);
    bool has_uniform(const std::string& uniform);

    void set_uniform(const std::string& uniform, int v);
    void set_uniform(const std::string& uniform, int a, int b);
    void set_uniform(const std::string& uniform, float v);
    void set_uniform(const std::string& uniform, float a, float b);
    void set_uniform(const std::string& uniform, const std::array<float, 2>& v);
    void set_uniform(const std::string& uniform, const std::array<float, 3>& v);
    void set_uniform(const std::string& uniform, const std::array<float, 4>& v);
    void set_uniform(const std::string& uniform, const std::array<float, 9>& m);
    void set_uniform(const std::string& uniform, const mat4& m);
    void set_uniform_texture(const std::string& uniform, uint32_t texture_id, int32_t unit);

    virtual void update_uniform_locations();
    virtual void update_matrices(const mat4& model, const mat4& view, const mat4& projection, int32_t texture_unit);
    bool check_uniforms() const;

    bool warn_missing_uniforms = true;
    std::unordered_map<std::string, int32_t> uniform_location_cache;
    bool in_use = false;
    ShaderProgram program;
    bool auto_update_matrices = true;
    bool matrix_cache_valid = false;
    mat4 cached_model_matrix = MAT4_IDENTITY;
    mat4 cached_view_matrix = MAT4_IDENTITY;
    mat4 cached_projection_matrix = MAT4_IDENTITY;
    int32_t cached_texture_unit = 0;
    std::string name;

  private:
    // The location of a setter's uniform, or -1 (warned about) when the program lacks it.
    int32_t setter_location(const std::string& uniform);
};

}  // namespace ostrel
