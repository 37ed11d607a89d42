#pragma once
// The base of every transporter: a phase from 0 to 1 that moves once per sample, freely or in
// time with the tempo, looping or one-shot, restarted by triggers; after each advance the
// passengers are placed at the carry point.

#include <cstdint>
#include <vector>

#include "app/model/BlockContext.h"
#include "app/model/TarnwickEntity.h"
#include "app/model/TarnwickRoom.h"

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
    // Where the passengers ride, as `place_carry_point` leaves it.
    float carry_point[3] = {0.0f, 0.0f, 0.0f};
    int32_t trigger_count = 0;
    int32_t last_trigger_count = 0;
    int32_t trigger_hold = 0;
    // Set by `step_ahead` for the block under way: its frames were stepped at its start, and
    // `carry_run` places the passengers of each.
    bool runs_ahead = false;

    explicit TarnwickTransporter(float sample_rate);

    void move_to(const float* p) override;
    int kind() override { return TRANSPORTER; }
    void to_json(ostrel::JSONObject& json) override;
    void from_json(const ostrel::JSONObject& json) override;

    virtual float* get_carry_point() { return carry_point; }
    // Whether the shape closes on itself, so that the phase wraps round, and whether it has
    // anywhere to go at all.
    virtual bool wraps() const = 0;
    virtual bool has_route() const { return true; }
    // One sample's move at the transport's `beat`: the phase steps, then the carry point follows.
    void advance(bool playing, double beat) {
        step_run(BlockContext(playing, beat), 1, 1);
        moved = run_jumps != 0;
    }
    // The carry point of the current phase.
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
    // Once per block, before the room's frames: marks the transporters whose frames depend on
    // nothing else in the block, and steps them ahead, triggers too, placed on every frame or,
    // where their carries wait, on those of `read`. One carried by another moves within the
    // block, and a trigger may restart a one-shot: those take their frames in turn. Gives the
    // frames on which some transporter carries or steps: every one where one takes them in turn.
    // `carried` says whether one of the room's transporters carries another (or a handle).
    static uint64_t step_ahead(const TarnwickRoom& room, const BlockContext& block, uint32_t frames, uint64_t read,
                               bool carried);
    // Frame `frame` of the block stepped ahead: the carry point and the passengers there, where
    // it was placed.
    void carry_run(uint32_t frame) {
        if ((run_placed >> frame & 1u) == 0) return;
        run_point[0] = run_x[frame];
        run_point[1] = run_y[frame];
        if (!run_flat) {
            moved = (run_jumps >> frame) & 1u;
            return carry_passengers();
        }
        // Held apart from the positions written, so that it is read once.
        const float point[3] = {run_point[0], run_point[1], run_point[2]};
        for (float* p : run_points) copy_point(p, point);
    }
    // Once per block, before `step_ahead`: lists the passengers placed by a copy and, where it
    // `marks`, marks the generators and manipulators carried; gives whether one is a transporter.
    bool list_passengers(bool marks);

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
    // SPEED (or BEAT), SYNC, LOOP, START and MUTE; a kind inserts its own settings among them.
    std::vector<TweakParameter> get_tweak_parameters() override;

  protected:
    // Set while `step_run` places the frames after its first: the shape stands as it did.
    bool shape_unchanged = false;
    double cycle_beats() const;
    // Opens the drawing of the shape (the caller pops the style): outlines of weight 1, faded
    // while muted. Gives the alpha.
    float outline_style(TarnwickCanvas* g) const;

  private:
    // The block stepped ahead: each frame's phase and carry point, the frames on which it jumped,
    // and the passengers' positions where they are placed by a copy (`run_flat`). Carries of
    // generators alone (`carry_deferred`) may wait for the frames on which something reads them.
    double run_phase[max_block_frames] = {};
    float run_x[max_block_frames] = {}, run_y[max_block_frames] = {};
    uint64_t run_jumps = 0, run_placed = 0;
    float* run_point = nullptr;
    bool run_flat = false, carry_deferred = false;
    std::vector<float*> run_points;
    // The passengers as `list_passengers` last walked them, and whether one was a transporter.
    std::vector<TarnwickEntity*> listed;
    bool listed_carries = false;

    const BeatDivision& beat_row() const;
    void take_trigger(double beat);
    // The frames of a block at once: each one's phase, and its carry point where `placed` has
    // its bit. Nothing but the transporter itself may change what they read.
    void step_run(const BlockContext& block, uint32_t frames, uint64_t placed);
    // The phase at `beat`, of a cycle of `length` beats.
    void phase_from_clock(bool wrap, bool playing, double beat, double length);
    // One frame of a free (unsynced) phase moving by `step`, but for a playing loop's, which
    // `step_run` takes over the block.
    void step_free_phase(bool wrap, bool playing, double step);
};

int32_t nearest_beat_length_index(double beats);
// The beat a synced restart at `beat` starts from: the quantize grid's nearest line within a
// MIDI clock tick, else the next.
double quantized_start_beat(double beat);
// The entity as a transporter, or null.
TarnwickTransporter* as_transporter(TarnwickEntity* entity);
