#pragma once
// The base of every transporter: a phase from 0 to 1 that moves once per sample, freely or in
// time with the tempo, looping or one-shot, restarted by triggers; after each advance the
// passengers are placed at the carry point.

#include <cstdint>
#include <vector>

#include "app/model/BlockContext.h"
#include "app/model/TarnwickEntity.h"

struct BeatDivision;

class TarnwickTransporter : public TarnwickEntity {
  public:
    static constexpr int32_t DEFAULT_BEAT_INDEX = 23;  // "1"

    float speed = 1.0f;
    float sample_rate;
    bool muted = false;
    bool loop = true;
    double phase = 0.0;
    float start = 0.0f;
    double travelled = 0.0;
    bool moved = false;
    bool finished = false;
    bool sync = false;
    int32_t beat_index = DEFAULT_BEAT_INDEX;
    double sync_origin = 0.0;
    double last_wrap = 0.0;
    std::vector<TarnwickEntity*> passengers;
    int32_t trigger_count = 0;
    int32_t last_trigger_count = 0;
    int32_t trigger_hold = 0;
    // Set by the room's block step for the block under way: the passengers are placed only on
    // the frames on which something reads their positions.
    bool carry_deferred = false;

    explicit TarnwickTransporter(float sample_rate);

    void move_to(const float* p) override;
    int kind() override { return TRANSPORTER; }
    void to_json(ostrel::JSONObject& json) override;
    void from_json(const ostrel::JSONObject& json) override;

    virtual float* get_carry_point() = 0;
    // Whether the shape closes on itself, so that the phase wraps round, and whether it has
    // anywhere to go at all.
    virtual bool wraps() const = 0;
    virtual bool has_route() const { return true; }
    // One sample's move at the transport's `beat`: the phase steps, then the carry point follows.
    // Each shape has its own, with its route and wrap known, as one call per frame.
    virtual void advance(bool playing, double beat) = 0;
    // The phase's share of `advance`.
    void step_phase(bool playing, double beat) {
        if (has_route()) advance_phase(wraps(), playing, beat);
    }
    // `step_phase` on the first `frames` frames of `block` in turn, with nothing read in between.
    void step_phases(const BlockContext& block, uint32_t frames) {
        if (has_route()) advance_phase_frames(wraps(), block, frames);
    }
    // The carry point of the current phase. The room's block step places it only on the frames
    // on which something reads it.
    virtual void place_carry_point() = 0;
    virtual bool is_near(const float* point, float distance) { return distance3(get_carry_point(), point) < distance; }
    virtual void set_speed(float s) { speed = s; }
    virtual float get_speed() { return speed; }
    // The point a new passenger attaches to, nearest the given point where the shape has several.
    virtual void get_attach_point(const float* /*point*/, float* out) { copy_point(out, get_position()); }
    virtual bool add_passenger(TarnwickEntity* entity);
    virtual void remove_passenger(TarnwickEntity* entity);
    virtual bool has_passenger(TarnwickEntity* entity);
    void carry_passengers();

    bool carries(TarnwickEntity* entity);
    // Once per sample after the manipulators, at the transport's `beat`. Without a count now or
    // on the frame before, taking it would only clear what is clear already.
    void process_trigger(double beat) {
        if (trigger_count != 0 || last_trigger_count != 0) take_trigger(beat);
    }
    // Back to the start phase; a synced transporter takes its origin from `beat`.
    void restart(double beat);
    void set_sync(bool on);
    void set_beat_index(int32_t index);
    void set_loop(bool on);
    void set_muted(bool on);

    TweakParameter speed_tweak_parameter();
    TweakParameter sync_tweak_parameter();
    TweakParameter loop_tweak_parameter();
    TweakParameter start_tweak_parameter();
    TweakParameter mute_tweak_parameter();

  protected:
    double cycle_beats() const;
    void advance_phase(bool wrap, bool playing, double beat);

  private:
    const BeatDivision& beat_row() const;
    void take_trigger(double beat);
    // `advance_phase` on the first `frames` frames of `block` in turn.
    void advance_phase_frames(bool wrap, const BlockContext& block, uint32_t frames);
    // The phase at `beat`, of a cycle of `length` beats where the caller has it at hand.
    void phase_from_clock(bool wrap, bool playing, double beat);
    void phase_from_clock(bool wrap, bool playing, double beat, double length);
    // One frame of a free (unsynced) phase moving by `step`.
    void step_free_phase(bool wrap, bool playing, double step);
};

int32_t nearest_beat_length_index(double beats);
// The beat a synced restart at `beat` starts from: the quantize grid's nearest line within a
// MIDI clock tick, else the next.
double quantized_start_beat(double beat);
// The entity as a transporter, or null.
TarnwickTransporter* as_transporter(TarnwickEntity* entity);
