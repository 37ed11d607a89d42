// Font files come from outside; any bytes given to the font must load, render into an atlas,
// measure, draw and outline without a crash.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/PFont.h"
#include "graphics/PGraphics.h"
#include "runtime/logging.h"

namespace {

// Keeps nothing: drawing only has to reach a renderer.
struct NullRenderer : ostrel::UShapeRenderer {
    void flush(const ostrel::mat4&, const ostrel::mat4&) override {}
    void init(ostrel::PGraphics*, const std::vector<ostrel::PShader*>&) override {}
    void submit_shape(ostrel::UShape&&) override {}
    void set_shader_program(ostrel::PShader*, unsigned) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        ostrel::set_error_log_hook([](const std::string&) {});
        ostrel::set_warning_log_hook([](const std::string&) {});
        return true;
    }();
    (void)quiet;
    static NullRenderer renderer;
    static ostrel::PGraphics* context = [] {
        auto* c = new ostrel::PGraphics(true);
        c->shape_renderer = &renderer;
        c->resetMatrix();
        return c;
    }();

    ostrel::PFont font(data, size, 16);
    const std::string text = "AB fi\n\u2014x";
    (void)font.text_width(text, 1);
    (void)font.ascent(2);
    (void)font.cap_height(1);
    context->textFont(&font);
    context->text(text, 3, 4, 0);
    context->textFont(nullptr);
    std::vector<std::vector<std::array<float, 2>>> contours;
    font.text_outline(text, contours);
    return 0;
}
