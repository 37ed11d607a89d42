#include "app/model/TarnwickRoomView.h"

#include <algorithm>
#include <cmath>

#include "documents/JSONObject.h"

void TarnwickRoomView::to_json(ostrel::JSONObject& json, bool with_play) const {
    ostrel::JSONObject p;
    p.setFloat("x", pan[0]);
    p.setFloat("y", pan[1]);
    json.setJSONObject("pan", p);
    json.setFloat("scale", scale);
    if (with_play) json.setBoolean("play", play);
}

namespace {

// Beyond 2^23 a float no longer steps by the smallest grid (one unit): the editor's grid, counted
// across the view in grid steps, would never reach its far edge. Nothing that far can be shown.
constexpr float pan_limit = 8388608.0f;

float readable_pan(float value) { return std::isfinite(value) ? std::clamp(value, -pan_limit, pan_limit) : 0.0f; }

}  // namespace

void TarnwickRoomView::from_json(const ostrel::JSONObject& json) {
    *this = TarnwickRoomView();
    if (ostrel::JSONObject* p = json.hasKey("pan") ? json.getJSONObject("pan") : nullptr) {
        pan[0] = readable_pan(p->getFloat("x"));
        pan[1] = readable_pan(p->getFloat("y"));
    }
    if (json.hasKey("scale")) {
        scale = json.getFloat("scale");
        // A zoom of infinity or NaN would make every later view computation meaningless.
        if (!std::isfinite(scale)) scale = 1.0f;
        if (scale < 0.1f) scale = 0.1f;
    }
    if (json.hasKey("play")) play = json.getBoolean("play");
}
