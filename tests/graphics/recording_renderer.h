#pragma once
// A shape renderer that keeps everything it receives, so tests can look at what the drawing
// context submitted and when it flushed.

#include <utility>
#include <vector>

#include "graphics/PGraphics.h"
#include "graphics/UShapeRenderer.h"

struct RecordingRenderer : ostrel::UShapeRenderer {
    struct Flush {
        ostrel::mat4 view;
        ostrel::mat4 projection;
        size_t shapes_before;  // shapes submitted before this flush
    };

    void flush(const ostrel::mat4& view, const ostrel::mat4& projection) override {
        flushes.push_back({view, projection, shapes.size()});
    }
    void init(ostrel::PGraphics*, const std::vector<ostrel::PShader*>&) override {}
    void submit_shape(ostrel::UShape&& shape) override { shapes.push_back(std::move(shape)); }
    void set_shader_program(ostrel::PShader* shader, unsigned role) override { programs.emplace_back(shader, role); }
    void end_frame_statistics() override { ++frame_ends; }
    bool supports_instanced_shapes() override { return instanced; }

    std::vector<ostrel::UShape> shapes;
    std::vector<Flush> flushes;
    std::vector<std::pair<ostrel::PShader*, unsigned>> programs;
    int frame_ends = 0;
    bool instanced = false;
};

// A drawing context of a given logical size with a recording renderer installed.
struct RecordingContext : ostrel::PGraphics {
    explicit RecordingContext(float w = 200, float h = 100) {
        width = w;
        height = h;
        shape_renderer = &renderer;
    }
    ~RecordingContext() override { shape_renderer = nullptr; }

    RecordingRenderer renderer;
};
