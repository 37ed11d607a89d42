#pragma once
// One room's entities in five owned lists, its view and its latest output. List order is the
// order in which entities are stepped, saved and hit-tested.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/model/BlockContext.h"
#include "app/model/BlockTiming.h"
#include "app/model/FrameModulation.h"
#include "app/model/GatheredPositions.h"
#include "app/model/TarnwickRoomView.h"

class TarnwickEntity;
class TarnwickGenerator;
class TarnwickListener;
class TarnwickTransporter;
class TarnwickCommentBox;
class TarnwickManipulator;
class TarnwickGeneratorLanes;
struct EntityLoadContext;

namespace ostrel {
class JSONObject;
}

class TarnwickRoom {
  public:
    std::vector<TarnwickGenerator*> generators;
    std::vector<TarnwickListener*> listeners;
    std::vector<TarnwickTransporter*> transporters;
    std::vector<TarnwickCommentBox*> comments;
    std::vector<TarnwickManipulator*> manipulators;
    TarnwickRoomView view;
    float last_left = 0.0f;
    float last_right = 0.0f;
    // Rooms nest through room generators; the top room is at depth 0. The audio thread steps
    // nested rooms recursively, so nesting stops here: deep enough that every room that can
    // be built still saves and loads within the JSON reader's 256 levels (three per room,
    // five for the deepest entity).
    static constexpr int max_depth = 83;
    // Set by the loader and by `prepare` of the room above; what the limit is checked against.
    int depth = 0;
    // The generators the block step renders before the listeners mix them: few enough that
    // their outputs stay in the first-level cache.
    static constexpr size_t block_group = 32;
    TarnwickRoom() = default;
    TarnwickRoom(const TarnwickRoom&) = delete;
    TarnwickRoom& operator=(const TarnwickRoom&) = delete;
    ~TarnwickRoom();

    bool move_entity_to(TarnwickEntity* entity, TarnwickRoom& other);
    void collect_entities(std::vector<TarnwickEntity*>& out);
    void collect_entities_recursive(std::vector<TarnwickEntity*>& out);
    void swap(TarnwickRoom& other);
    void clear();

    // The room's step over `frames` frames (one frame is a block of one), in three stages: the
    // control stage takes the frames in turn (the transporters move and carry, the manipulators
    // modulate and trigger, the listeners look up their targets), the audio stage renders each
    // generator's block over what the frames left it, and the mix stage has each listener mix
    // them. `timing` gets the stages' times.
    void process_block(const BlockContext& block, uint32_t frames, float* left, float* right, float* mono,
                       BlockTiming* timing);
    // Whether every generator of this room renders blocks (as `prepare` found), so that a room
    // generator playing it may render ahead.
    bool renders_blocks() const { return !steps_in_order; }
    void reset_block();
    // Main thread, under the same hold of scene_mutex as every change to the generator,
    // listener or manipulator lists (here or in a nested room): sizes every scratch array the
    // audio thread writes and chooses each generator's path; transporters and comments need none.
    void prepare();
    // Restarts every transporter of this room and of the rooms nested in it (a synced one from
    // `beat`), and where it `resets`, every generator too.
    void align_transporters(double beat, bool resets = false);
    void restart(double beat) { align_transporters(beat, true); }
    // The number of room levels below this one (0 without room generators).
    int nesting_height();
    // This room or one nested in it, at any depth.
    bool holds_room(const TarnwickRoom* room);
    // Whether the entity may stand in this room: a room generator must neither hold this room
    // nor take its rooms below the nesting limit. The editor asks before it creates or moves
    // an entity here; `move_entity_to` refuses otherwise.
    bool can_take(TarnwickEntity* entity);

    // Writes the five entity arrays; other keys of `json` are left alone.
    void to_json(ostrel::JSONObject& json);
    // Appends the entities described by `json`; on failure the room is emptied and false returned.
    bool from_json(const ostrel::JSONObject& json, const EntityLoadContext& context);

  private:
    // Set by `prepare` when a generator cannot render ahead (its samples depend on the order of
    // the room's steps): then the control stage steps every generator in list order on each frame.
    bool steps_in_order = false;
    // What the manipulators read of the frame under way and where they leave what they find,
    // as GatheredPositions says: `prepare` points it at the arrays below, each block at the
    // generators and what the block keeps.
    GatheredPositions gathered;
    std::vector<float> frame_x;
    std::vector<float> frame_y;
    std::vector<uint32_t> carried_slots;
    std::vector<FrameModulation> frame_left;
    std::vector<uint64_t> frame_reached;
    // What the manipulators that stay put leave the generators at rest, from which each frame
    // of a block after its first starts while `keeps_constant`; that needs that no more than two
    // manipulators share a target, as `prepare` found.
    std::vector<FrameModulation> frame_constant;
    bool sums_in_any_order = true;
    bool keeps_constant = false;
    // Per carried generator, where the block's first frame found it (once its manipulators are
    // done) and how far (squared) it may move from there before a settled one may reach it.
    struct Clearance {
        float x, y, drift2;
    };
    std::vector<Clearance> carried_clear;
    // Whether the block under way has a one-shot transporter, which a trigger may restart.
    bool takes_triggers = false;
    // The outputs of one group of a block, max_block_frames per generator.
    std::vector<float> block_outputs;
    // Per generator: how the block under way takes its frames, the outputs of a generator stepped
    // frame by frame, and what the manipulators left on each frame for one that renders its block
    // after the frames nonetheless. A modulated generator's radius is stepped on every frame from
    // the first that moves it, until it is settled under what the frames after leave it.
    enum BlockPath : uint8_t { RENDERED_AHEAD = 0, STEPPED = 1, MODULATED = 2, RADIUS_STEPPED = 3, RADIUS_SETTLED = 4 };
    std::vector<uint8_t> block_stepped;
    std::vector<float> block_frame_outputs;
    std::vector<FrameModulation> block_modulation;
    // Per modulated generator: the frame up to which `block_modulation` holds its entries. The
    // frames after, until a manipulator reaches it again, have what `frame_constant` holds.
    std::vector<uint32_t> kept_to;
    // A bit per slot that the block under way steps on every frame from there on (not rendered
    // ahead); the frames visit only the slots marked here or in `frame_reached`.
    std::vector<uint64_t> block_visited;
    // The stages: the plan and the listeners' start, the control stage (frame by frame,
    // returning the nanoseconds its manipulators took on the timed frames), the audio stage of
    // generators [first, last) into `block_outputs`, and the listeners' sums added to the zeroed output.
    void run_stages(const BlockContext& block, uint32_t frames, float* left, float* right, float* mono,
                    BlockTiming* timing);
    void plan_block(uint32_t frames);
    uint64_t control_stage(const BlockContext& block, uint32_t frames, BlockTiming* timing);
    void render_group(const BlockContext& block, uint32_t frames, size_t first, size_t last,
                      TarnwickGeneratorLanes& lanes);
    void sum_listeners(uint32_t frames, float* left, float* right, float* mono);
    // Whether `prepare` sized everything for the lists as they are.
    bool prepared_for_block();
    // The manipulators' share of frame `f` of a block of `frames`: offsets and triggers into
    // `frame_left`, and on the block's last frame their links.
    void manipulate(uint32_t f, uint32_t frames);
    void keep_frame(const BlockContext& block, uint32_t f, size_t i);
    // Keeps the entries of frames [kept_to, to) of the modulated generator in slot `i`.
    void keep_unreached(size_t i, uint32_t to);
    // Lists the carried generators and each transporter's passengers for the block under way; a
    // carried transporter (or handle) may move others too, which `carries_transporters` says.
    void mark_carried();
    bool carries_transporters = false;
};

// `take_modulation_fault` of every generator of the room and of the rooms nested in it, for the
// caller to log once it has let go of the scene.
void collect_modulation_faults(TarnwickRoom& room, std::vector<std::string>& warnings);
// Collects and logs them at once, for callers that the audio thread does not wait on.
void report_modulation_faults(TarnwickRoom& room);
