#pragma once
// A context that converts kept geometry by handing the recorded shapes on as they are, under a
// camera that maps its pixels straight to the canvas: what is kept is what was recorded.

#include <utility>
#include <vector>

#include "graphics/PGraphics.h"
#include "graphics/recording_renderer.h"

struct PassingContext : RecordingContext {
    PassingContext(float w, float h) : RecordingContext(w, h) {
        projection_matrix = {2.0f / w, 0, 0, 0, 0, -2.0f / h, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1};
        view_matrix = ostrel::MAT4_IDENTITY;
        model_matrix = ostrel::MAT4_IDENTITY;
        shape_render_mode = ostrel::SHAPE_RENDER_MODE_SUBMISSION_ORDER;
    }
    bool convert_for_retaining(std::vector<ostrel::UShape>& shapes, std::vector<ostrel::UShape>& out) override {
        for (ostrel::UShape& s : shapes) out.push_back(std::move(s));
        return true;
    }
};
