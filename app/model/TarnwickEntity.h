#pragma once
// The base of every scene entity: identity, pickability, the positions copied once per frame
// for drawing, and the virtual interface through which rooms, files and the editor reach it.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app/model/TweakParameter.h"

namespace ostrel {
class JSONObject;
class JSONValue;
}  // namespace ostrel

class TarnwickCanvas;

enum EntityKind : int {
    COMMENT = 0,
    LISTENER = 1,
    GENERATOR = 2,
    MANIPULATOR = 3,
    TRANSPORTER = 4,
    TRIGGER = 5,
};

// A line drawn from a listener or a manipulator to a generator it reaches: the generator's place
// and how strongly it is reached (the gain it is heard with, or the manipulator's weight).
struct EntityLink {
    float x;
    float y;
    float z;
    float weight;
};

// The process-wide id counter; the first entity made gets 1.
extern uint32_t next_entity_id;
// Takes the counter's value and raises it; at the top of the range it stays there instead of
// wrapping to ids that are already in use.
uint32_t take_entity_id();
// Raises the counter above `id` (used after loading), never wrapping.
void raise_entity_id_above(uint32_t id);

class TarnwickEntity {
  public:
    uint32_t id;
    bool pickable = true;
    float drawn_position[3] = {0.0f, 0.0f, 0.0f};
    float icon_position[3] = {0.0f, 0.0f, 0.0f};

    TarnwickEntity();
    TarnwickEntity(const TarnwickEntity&) = delete;
    TarnwickEntity& operator=(const TarnwickEntity&) = delete;
    virtual ~TarnwickEntity() = default;

    virtual void draw(TarnwickCanvas* g) = 0;
    virtual float* get_position() = 0;
    virtual void set_position(const float* position) = 0;
    virtual void move_to(const float* position) { set_position(position); }
    virtual float get_radius() = 0;
    virtual void set_radius(float radius) = 0;
    virtual std::string_view type_name() = 0;
    virtual std::string display_name() { return ""; }
    virtual TarnwickEntity* owner() { return nullptr; }
    virtual int kind() = 0;
    virtual void draw_ring(TarnwickCanvas* g, float margin);
    virtual void update();
    virtual void collect_children(std::vector<TarnwickEntity*>& /*out*/) {}
    virtual void collect_nested(std::vector<TarnwickEntity*>& /*out*/) {}
    virtual std::vector<TweakParameter> get_tweak_parameters() { return {}; }
    // The type, the id and the pickability, then the place as `position_to_json` writes it.
    virtual void to_json(ostrel::JSONObject& json);
    virtual void from_json(const ostrel::JSONObject& json);
    virtual TarnwickEntity* hit_test(const float* point, float& best_distance);
    virtual void position_to_json(ostrel::JSONObject& json);
    virtual void position_from_json(const ostrel::JSONObject& json);

    TweakParameter radius_tweak_parameter();
};

// Ids are unsigned 32-bit; stored as 64-bit JSON integers so that ids above the int range
// come back unchanged. Reading gives false (and no change) for a missing key; a value that is
// not an id reads as 0 with the getter's warning.
void id_to_json(ostrel::JSONObject& json, const std::string& key, uint32_t id);
bool id_from_json(const ostrel::JSONObject& json, const std::string& key, uint32_t& id);
uint32_t id_from_value(const ostrel::JSONValue* value);

void vec2_to_json(ostrel::JSONObject& json, const std::string& key, const float* xy);
// The x and y under `key` as a point of the plane (z 0); false, and nothing read, without them.
bool point_from_json(const ostrel::JSONObject& json, const std::string& key, float* point);

// Element by element: std::copy_n of three floats becomes a library call, which would cost more
// than the copy on every carried frame.
inline void copy_point(float* to, const float* from) {
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
}

// `v` within [lo, hi] (hi where they cross); NaN, which the comparisons would let through, is
// `fallback`.
inline float limited(float v, float lo, float hi, float fallback) {
    return std::isnan(v) ? fallback : std::min(std::max(v, lo), hi);
}

inline float distance3(const float* a, const float* b) {
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}
