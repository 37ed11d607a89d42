/*
 * Decides for each drawing whether to replay stored triangles, draw plainly or record, by
 * comparing the caller's key and the context's state with those of the time before. Where
 * recording works, an unchanged drawing goes through three stages: the first frame draws it
 * plainly and notes its key, the second records it, later ones replay it. The draw template acts
 * on the step that begin returns and calls end after a recording.
 */
#include "app/editor/kept_drawing.h"

#include <cstring>
#include <vector>

#include "graphics/PFont.h"
#include "graphics/PGraphics.h"
#include "graphics/stroke_style.h"

namespace {

// The context's part of a key, gathered into one block and appended at once.
struct ContextKey {
    ostrel::mat4 model;
    ostrel::mat4 view;
    ostrel::mat4 projection;
    float width;
    float height;
    int32_t density;
    int32_t modes[4];
    ostrel::color4 stroke_color;
    ostrel::color4 fill_color;
    ostrel::color4 tint_color;
    ostrel::color4 color_max;
    ostrel::StrokeStyle stroke;
    float point_size;
    int32_t shape_modes[4];
    int32_t ellipse_detail;
    int32_t blend_mode;
    int32_t color_mode;
    // stroke, fill, tint, forced transparency, the font's pixel snapping
    uint32_t switches;
    const ostrel::PFont* font;
    float font_sizes[2];
    int32_t font_alignment[3];
};

// The one scratch key of the main thread, which draws every kept drawing.
std::string scratch;

}  // namespace

bool drawings_kept = true;

void append_context_key(std::string& key, const ostrel::PGraphics& g) {
    // Zeroed whole, its padding included, so that equal contexts give equal bytes.
    ContextKey k;
    std::memset(static_cast<void*>(&k), 0, sizeof k);
    k.model = g.model_matrix;
    k.view = g.view_matrix;
    k.projection = g.projection_matrix;
    k.width = g.width;
    k.height = g.height;
    k.density = g.get_pixel_density();
    k.modes[0] = g.shape_render_mode;
    k.modes[1] = g.stroke_render_mode;
    k.modes[2] = g.point_render_mode;
    k.modes[3] = g.polygon_triangulation_mode;
    k.stroke_color = g.stroke_color;
    k.fill_color = g.fill_color;
    k.tint_color = g.tint_color;
    k.color_max = g.color_max;
    // Takes just the stroke style out of the context.
    k.stroke = g;
    k.point_size = g.point_size;
    k.shape_modes[0] = g.rect_mode;
    k.shape_modes[1] = g.image_mode;
    k.shape_modes[2] = g.ellipse_mode;
    k.shape_modes[3] = g.shape_mode;
    k.ellipse_detail = g.ellipse_detail;
    k.blend_mode = g.blend_mode;
    k.color_mode = g.color_mode;
    const ostrel::PFont* font = g.current_font;
    k.switches = (g.stroke_enabled ? 1u : 0u) | (g.fill_enabled ? 2u : 0u) | (g.tint_enabled ? 4u : 0u) |
                 (g.force_transparent ? 8u : 0u) | (font != nullptr && font->pixel_snap ? 16u : 0u);
    // Without a font the sizes and alignments stay the zeros set above, so two such contexts still
    // compare equal.
    k.font = font;
    if (font != nullptr) {
        k.font_sizes[0] = font->text_size;
        k.font_sizes[1] = font->leading;
        k.font_alignment[0] = font->align_x;
        k.font_alignment[1] = font->align_y;
        k.font_alignment[2] = font->density_override;
    }
    append_key_bytes(key, k);
}

KeptDrawing::Step KeptDrawing::begin(ostrel::PGraphics* g, std::string_view key, bool may_keep) {
    if (!drawings_kept) {
        // Turned back on later, each drawing starts again as if met for the first time.
        clear();
        return Step::as_it_comes;
    }
    scratch.assign(key);
    append_context_key(scratch, *g);
    if (scratch != made_under) {
        made_under = scratch;
        geometry.clear();
        refused = false;
        return Step::as_it_comes;
    }
    if (!geometry.empty() && geometry.fits(*g)) {
        geometry.draw(g, 0, 0);
        return Step::kept;
    }
    // Same key, but nothing is kept or it no longer fits this context. With may_keep false the key
    // stays noted, so a later frame may still record.
    geometry.clear();
    if (refused || !may_keep) return Step::as_it_comes;
    // A context that converts nothing ahead of its flush would see the drawing twice.
    std::vector<ostrel::UShape> none;
    std::vector<ostrel::UShape> converted;
    // Empty input turns the call into a question. A no is remembered in refused, so it is not
    // asked again until the key changes or the drawing is cleared.
    if (!g->convert_for_retaining(none, converted)) {
        refused = true;
        return Step::as_it_comes;
    }
    geometry.begin_recording(g);
    return Step::record;
}

bool KeptDrawing::end(ostrel::PGraphics* g) {
    if (geometry.end_recording(g, 0, 0)) {
        // Recording has only gathered the triangles; this puts them on the canvas in the same
        // frame.
        geometry.draw(g, 0, 0);
        return true;
    }
    refused = true;
    return false;
}

void KeptDrawing::clear() {
    // An empty string matches no built key, since the context block is always appended.
    made_under.clear();
    geometry.clear();
    refused = false;
}

void KeptDrawings::begin_frame() { entries.begin_frame(); }

size_t KeptDrawings::kept_count() const {
    size_t n = 0;
    for (const auto& [owner, e] : entries.all()) n += e.drawing.kept() ? 1 : 0;
    return n;
}

// An owner met only once is known but not yet kept, so it gives false too.
bool KeptDrawings::is_kept(const void* owner) const {
    const auto found = entries.all().find(owner);
    return found != entries.all().end() && found->second.drawing.kept();
}

KeptDrawings& scene_drawings() {
    static KeptDrawings drawings;
    return drawings;
}
