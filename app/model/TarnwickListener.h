#pragma once
// The entity that hears: sums the generators of its room, each weighted by a gain that falls
// with distance to zero at the generator's radius, faded per sample so nothing clicks.

#include <cstdint>
#include <vector>

#include "app/model/BlockContext.h"
#include "app/model/TarnwickEntity.h"

class TarnwickGenerator;

class TarnwickListener : public TarnwickEntity {
  public:
    float position[3] = {0.0f, 0.0f, 0.0f};
    float level = 0.0f;
    float volume = 1.0f;
    float current_volume = 1.0f;
    bool muted = false;
    float smoothing = 0.001f;
    // Per-generator tables indexed by a dense slot: the generator's place in the room's list
    // when the room was last prepared. `slot_ids` says whose slot it is, so that a list changed
    // since then is never mixed with another generator's gain.
    std::vector<float> gains;
    std::vector<float> target_gains;
    std::vector<uint32_t> slot_ids;
    int32_t sample_counter = 0;
    std::vector<EntityLink> links;
    std::vector<EntityLink> drawn_links;
    float drawn_level = 0.0f;

    void draw(TarnwickCanvas* g) override;
    float* get_position() override { return position; }
    void set_position(const float* p) override;
    float get_radius() override { return 48.0f; }
    void set_radius(float) override {}
    std::string_view type_name() override { return "listener"; }
    std::string display_name() override { return "Listener"; }
    int kind() override { return LISTENER; }
    void update() override;
    std::vector<TweakParameter> get_tweak_parameters() override;
    void to_json(ostrel::JSONObject& json) override;
    void from_json(const ostrel::JSONObject& json) override;
    void position_to_json(ostrel::JSONObject& json) override;
    void position_from_json(const ostrel::JSONObject& json) override;

    virtual bool is_stereo() { return false; }
    // Main thread, after every structural change: one slot per generator of the room, each
    // gain carried over from the generator's previous slot (new generators start at 0).
    virtual void resize_gains(const std::vector<TarnwickGenerator*>& generators);
    // Whether the tables were sized for the generators as they are: every one in its slot.
    bool can_mix_block(const std::vector<TarnwickGenerator*>& generators);
    // The mix of `frames` frames over outputs rendered ahead, in four steps: `begin_block`;
    // `control_frame` for each frame in turn, once the room has moved everything for that frame,
    // which renews the targets on every 32nd frame (`renewing_frames` says which, so that the room
    // can place first what they read); `mix_range` for consecutive ranges [first, last) of the
    // generators in order, with generator i's frame f at outputs[(i - first) * stride + f], so
    // that the room can hand over its generators a few at a time while their outputs are still
    // in cache; and `end_block`. Each frame's sum adds the generators in list order, whatever
    // the block's length.
    virtual void begin_block(const std::vector<TarnwickGenerator*>& generators, uint32_t frames);
    virtual void control_frame(uint32_t frame) {
        const int32_t c = sample_counter;
        sample_counter = (c + 1) & 31;
        if (c == 0) renew(frame);
    }
    uint64_t renewing_frames() const { return uint64_t{0x100000001} << ((32u - block_counter) & 31u); }
    virtual void mix_range(size_t first, size_t last, const float* outputs, uint32_t stride);
    virtual void end_block(float* left, float* right);

    float target_gain(TarnwickGenerator& generator);
    // One sample's fade of a gain (or pan) towards its target.
    static float fade(float gain, float target, float k) { return (1.0f - k) * gain + k * target; }
    // One sample's fade of the listener's volume towards its setting, silence when muted.
    void step_volume() { current_volume += ((muted ? 0.0f : volume) - current_volume) * smoothing; }
    TweakParameter volume_tweak_parameter();
    TweakParameter mute_tweak_parameter();

  protected:
    // A block renews the targets on at most this many of its frames.
    static constexpr uint32_t max_renews = (max_block_frames + 31) / 32;
    // The block under way: the room's generators, its length, the counter at its start, the
    // frames on which the targets were renewed, the renewed targets (max_renews rows of one entry
    // per slot, sized with the tables), and the sums so far (a mono listener's all in the left).
    const std::vector<TarnwickGenerator*>* block_generators = nullptr;
    uint32_t block_frames = 0;
    uint32_t block_counter = 0;
    uint32_t block_renews = 0;
    uint32_t block_renew_frames[max_renews] = {};
    std::vector<float> renewed_gains;
    float block_left[max_block_frames] = {};
    float block_right[max_block_frames] = {};

    // The frame of the counter's look-ups: the drawn links start anew.
    void renew(uint32_t frame);
    // Looks up the targets of every generator in its slot into row `row` of the renewed targets.
    virtual void renew_targets(uint32_t row);
    // The previous slot of each new slot (-1 for none), for subclasses that keep more tables.
    virtual void carry_slots(const std::vector<int32_t>& from);
    bool slot_matches(size_t slot, uint32_t id) const { return slot < slot_ids.size() && slot_ids[slot] == id; }
    void draw_listener(TarnwickCanvas* g, float alpha);
};

// Moves each table entry to its new slot; entries without a previous slot start at `fresh`.
void carry_table(std::vector<float>& table, const std::vector<int32_t>& from, float fresh = 0.0f);
