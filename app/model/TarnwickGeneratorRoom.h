#pragma once
// A generator whose sound is a whole nested room: it steps that room over its frames and offers
// the room's mono mix, through a 5 ms gate and the generator's filter and volume, to the
// listeners of the room it stands in.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "app/model/EntityLoadContext.h"
#include "app/model/TarnwickGenerator.h"
#include "app/model/TarnwickRoom.h"
#include "app/model/TarnwickTextEditable.h"

namespace ostrel {
class PFont;
}

class TarnwickGeneratorRoom final : public TarnwickGenerator, public TarnwickTextEditable {
  public:
    // The font of every room generator's label; the shell sets it at start-up.
    static ostrel::PFont* room_label_font;
    static const uint32_t peak_warning_color;

    TarnwickRoom room;
    float last_output = 0.0f;
    float gate = 0.0f;
    bool note_held = false;
    bool restart_pending = false;
    // The transport of the frames the next steps take.
    BlockContext transport;
    bool clamp = false;
    bool nested_room_loaded = true;
    // The loader's lookup, kept only until the nested room has been loaded from it.
    SampleLookup sample_lookup;
    int64_t peak_flash_until = 0;

    explicit TarnwickGeneratorRoom(float sample_rate, SampleLookup sample_lookup = {});

    // The name, or ROOM[ and the id in at least three digits and ].
    std::string label();

    void draw(TarnwickCanvas* g) override;
    std::string_view type_name() override { return "generator_room"; }
    std::string display_name() override { return "Room"; }
    void collect_nested(std::vector<TarnwickEntity*>& out) override;
    std::vector<TweakParameter> get_tweak_parameters() override;
    void to_json(ostrel::JSONObject& json) override;
    void from_json(const ostrel::JSONObject& json) override;

    float get_output() override { return last_output; }
    void process() override;
    bool renders_blocks() override { return room.renders_blocks(); }
    void render(float* out, uint32_t frames, const FrameModulation* modulation, TarnwickGeneratorLanes& lanes) override;
    void set_transport(const BlockContext& block) override { transport = block; }
    void reset_block() override { room.reset_block(); }
    void prepare() override;
    void reset() override;
    void note_on() override;
    void note_off() override { note_held = false; }
    void playback_changed(bool reset_gate) override;
    TarnwickRoom* nested_room() override { return &room; }

  private:
    // How the room takes a run of frames: not at all, or stepped with the transport paused or
    // playing.
    enum RoomState : int { RESTING = 0, PAUSED = 1, PLAYING = 2 };
    // `frames` frames of this generator, each taking `modulation[f]` when given.
    void render_frames(float* out, uint32_t frames, const FrameModulation* modulation, const BlockContext& block);
    // Frames [first, end) of the room, its mono mix into `mono`.
    void run_room(const BlockContext& block, uint32_t first, uint32_t end, int state, float* mono);
    // A frame's steps before the room's: the parameters and the gate. Gives whether the room runs
    // on it, whether it is held and whether it restarts first.
    bool step_gate(bool& held, bool& restarts);
    float clamped(float x) const { return clamp ? std::clamp(x, -1.0f, 1.0f) : x; }
};
