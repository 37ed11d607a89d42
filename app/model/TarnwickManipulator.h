#pragma once
// An entity that acts every sample on the generators of its own room inside its circle: the
// five modulating kinds add a distance-weighted offset to one modulated parameter.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/model/FrameModulation.h"
#include "app/model/GatheredPositions.h"
#include "app/model/TarnwickEntity.h"

class TarnwickTransporter;
class TarnwickGenerator;

// The five modulating kinds differ only in their target, names, first amount and the amount's
// steps and range, shown in octaves for cutoff and Q and else in percent.
struct ModulatingKind {
    const char* type_name;
    const char* display_name;
    float max_offset;
    float step;
    float min;
    float max;
    bool octaves;
};

class TarnwickManipulator : public TarnwickEntity {
  public:
    float position[3] = {0.0f, 0.0f, 0.0f};
    float radius = 100.0f;
    float max_offset = 0.0f;
    float curve = 0.0f;
    float curve_norm = 0.0f;
    bool mute = false;
    std::vector<EntityLink> links;
    std::vector<EntityLink> drawn_links;
    // Per generator slot: the squared distance (by bits) of the last weight worked out there and
    // that weight, below zero where the generator was out of reach. A generator and a
    // manipulator that stay put give the same distance on every frame. The weights were worked
    // out with `kept_for`: radius, curve and its norm, by bits.
    struct KeptWeight {
        uint32_t distance = 0x7fc00000u;
        float weight = -1.0f;
    };
    std::vector<KeptWeight> kept_weights;
    uint32_t kept_for[3] = {0x7fc00000u, 0x7fc00000u, 0x7fc00000u};
    // The carried generators and those at rest that it may reach while it stays within
    // `near_drift2` (squared) of `near_at`, in list order, found on its room's frame `near_frame`:
    // the next frame of the same block tests only those. Never of a negative drift.
    std::vector<uint32_t> near;
    float near_at[2] = {0.0f, 0.0f};
    float near_drift2 = -1.0f;
    uint64_t near_frame = 0;
    // Whether the room starts each frame's entries from what this leaves the generators at rest,
    // as the block's first frame found: its later frames need only `apply_settled`.
    bool kept_in_entries = false;
    // The room's mark, at the start of a block, that a transporter carries this manipulator.
    bool carried = false;
    // The modulating kinds' target (TARGETS for the trigger) and whether `apply_to_transporters`
    // does anything, as plain members: the room asks on every frame.
    int modulation_target = modulation::TARGETS;
    bool acts_on_transporters = true;
    // The amount's names, steps and range; null for a kind without an amount (the trigger).
    const ModulatingKind* modulating = nullptr;

    void draw(TarnwickCanvas* g) override;
    float* get_position() override { return position; }
    void set_position(const float* p) override { copy_point(position, p); }
    float get_radius() override { return radius; }
    void set_radius(float r) override { radius = r; }
    int kind() override { return MANIPULATOR; }
    void update() override {
        TarnwickEntity::update();
        drawn_links = links;
    }
    std::vector<TweakParameter> get_tweak_parameters() override;
    void to_json(ostrel::JSONObject& json) override;
    void from_json(const ostrel::JSONObject& json) override;

    virtual void apply_to_transporters(std::vector<TarnwickTransporter*>& /*transporters*/) {}
    virtual void apply(const GatheredPositions& frame);
    // Tests the carried generators alone, and on a frame that draws them finds the links.
    void apply_settled(const GatheredPositions& frame);
    // For one kept in entries: how far the carried generator in `slot` may move from where it is now
    // and still be out of reach, 0 where it may be within.
    float clearance(const GatheredPositions& frame, size_t slot) const;
    std::string amount_text();

    void set_curve(float c);
    // Main thread, after every structural change: sizes what `apply` writes for `generators`.
    void prepare(size_t generators);

  protected:
    // What a generator within reach takes at weight `w` (a number above 0): its offset of
    // `target` (where it `adds` and unless muted) and, on a frame that draws them, its link.
    [[gnu::always_inline]] void act(const GatheredPositions& frame, size_t slot, int target, float w, bool adds = true);
    // Whether the generator in `slot` at squared distance `d2` within reach takes an offset of
    // `target`: it has the target and weighs above 0 (its weight in `w`).
    bool weigh(size_t slot, TarnwickGenerator* g, int target, float d2, float& w);
    // Calls visit(slot, squared distance) for the generators within reach2, in list order: on
    // the frame after one that listed `near` in the same block, while that holds, only those
    // (by the operations of the four-at-a-time test); else all.
    template <typename Visit>
    void visit_reach(const GatheredPositions& frame, float reach2, Visit&& visit) {
        const float dx = position[0] - near_at[0];
        const float dy = position[1] - near_at[1];
        const bool holds = frame.keeps_reach && near_frame + 1 == frame.frame && dx * dx + dy * dy <= near_drift2;
        near_frame = frame.frame;
        if (!holds) {
            frame.visit_within(position[0], position[1], reach2, visit);
            find_near(frame);
            return;
        }
        for (const uint32_t i : near) {
            const float d2 = frame.distance2(position[0], position[1], i);
            if (d2 < reach2) visit(i, d2);
        }
    }
    void find_near(const GatheredPositions& frame);
    void draw_links(TarnwickCanvas* g, float alpha);
    // What a kind draws inside its circle, over its links.
    virtual void draw_inside(TarnwickCanvas* /*g*/) {}
};

inline constexpr ModulatingKind modulating_kinds[modulation::TARGETS] = {
    {"manipulator_pitch", "Manipulator Pitch", 0.2f, 0.01f, -1.0f, 3.0f, false},
    {"manipulator_radius", "Manipulator Radius", 0.2f, 0.01f, -1.0f, 3.0f, false},
    {"manipulator_cutoff", "Manipulator Cutoff", -4.0f, 0.1f, -10.0f, 10.0f, true},
    {"manipulator_volume", "Manipulator Volume", -0.5f, 0.01f, -1.0f, 15.0f, false},
    {"manipulator_q", "Manipulator Q", 2.0f, 0.1f, -6.0f, 6.0f, true},
};

template <int Target>
class TarnwickModulatingManipulator : public TarnwickManipulator {
  public:
    TarnwickModulatingManipulator() {
        modulation_target = Target;
        acts_on_transporters = false;
        modulating = &modulating_kinds[Target];
        max_offset = modulating->max_offset;
    }
    std::string_view type_name() override { return modulating->type_name; }
    std::string display_name() override { return modulating->display_name; }
};

using TarnwickManipulatorPitch = TarnwickModulatingManipulator<modulation::PITCH>;
using TarnwickManipulatorRadius = TarnwickModulatingManipulator<modulation::RADIUS>;
using TarnwickManipulatorCutoff = TarnwickModulatingManipulator<modulation::CUTOFF>;
using TarnwickManipulatorVolume = TarnwickModulatingManipulator<modulation::VOLUME>;
using TarnwickManipulatorQ = TarnwickModulatingManipulator<modulation::Q>;
