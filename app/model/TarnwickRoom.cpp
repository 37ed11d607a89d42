#include "app/model/TarnwickRoom.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <utility>

#include "app/model/GatheredPositions.h"
#include "app/model/TarnwickCommentBox.h"
#include "app/model/TarnwickGenerator.h"
#include "app/model/TarnwickGeneratorLanes.h"
#include "app/model/TarnwickListener.h"
#include "app/model/TarnwickManipulator.h"
#include "app/model/TarnwickTransporter.h"
#include "runtime/logging.h"
#include "util/clock.h"

TarnwickRoom::~TarnwickRoom() { clear(); }

namespace {

template <typename T>
bool move_between(std::vector<T*>& from, std::vector<T*>& to, TarnwickEntity* entity) {
    auto it = std::find_if(from.begin(), from.end(), [entity](T* e) { return e != nullptr && e == entity; });
    if (it == from.end()) return false;
    to.push_back(*it);
    from.erase(it);
    return true;
}

template <typename T>
void append_all(const std::vector<T*>& list, std::vector<TarnwickEntity*>& out) {
    for (T* e : list)
        if (e != nullptr) out.push_back(e);
}

template <typename T>
void delete_all(std::vector<T*>& list) {
    // Taken out first so that a destructor looking at the room never sees a dangling entry.
    std::vector<T*> doomed;
    doomed.swap(list);
    for (T* e : doomed) delete e;
}

}  // namespace

bool TarnwickRoom::move_entity_to(TarnwickEntity* entity, TarnwickRoom& other) {
    if (entity == nullptr || &other == this) return false;
    if (!other.can_take(entity)) return false;
    return move_between(generators, other.generators, entity) || move_between(listeners, other.listeners, entity) ||
           move_between(transporters, other.transporters, entity) || move_between(comments, other.comments, entity) ||
           move_between(manipulators, other.manipulators, entity);
}

void TarnwickRoom::collect_entities(std::vector<TarnwickEntity*>& out) {
    append_all(generators, out);
    append_all(listeners, out);
    append_all(transporters, out);
    append_all(manipulators, out);
    append_all(comments, out);
}

void TarnwickRoom::collect_entities_recursive(std::vector<TarnwickEntity*>& out) {
    std::vector<TarnwickEntity*> own;
    collect_entities(own);
    for (TarnwickEntity* e : own) {
        out.push_back(e);
        e->collect_children(out);
        e->collect_nested(out);
    }
}

void TarnwickRoom::swap(TarnwickRoom& other) {
    generators.swap(other.generators);
    listeners.swap(other.listeners);
    transporters.swap(other.transporters);
    comments.swap(other.comments);
    manipulators.swap(other.manipulators);
    std::swap(view, other.view);
}

void TarnwickRoom::clear() {
    delete_all(transporters);
    delete_all(generators);
    delete_all(listeners);
    delete_all(comments);
    delete_all(manipulators);
}

void TarnwickRoom::manipulate(uint32_t f, uint32_t frames) {
    GatheredPositions& frame = gathered;
    const bool lean_frame = f > 0 && frame.keeps_reach;
    const bool last_frame = f + 1 == frames;
    // Manipulators move no generator, so one copy of the positions serves them all.
    float* x = frame_x.data();
    float* y = frame_y.data();
    if (lean_frame) {
        // Since the frame before, only the transporters moved generators.
        for (size_t k = 0; k < frame.carried_count; ++k) {
            const size_t i = carried_slots[k];
            x[i] = generators[i]->position[0];
            y[i] = generators[i]->position[1];
        }
    } else {
        for (size_t i = 0; i < generators.size(); ++i) {
            TarnwickGenerator* g = generators[i];
            x[i] = g != nullptr ? g->position[0] : std::numeric_limits<float>::quiet_NaN();
            y[i] = g != nullptr ? g->position[1] : std::numeric_limits<float>::quiet_NaN();
        }
    }
    // A room of up to 64 generators has one word, cleared without a call.
    if (frame_reached.size() == 1)
        frame_reached[0] = 0;
    else
        std::fill(frame_reached.begin(), frame_reached.end(), 0);
    ++frame.frame;
    frame.draws_links = last_frame;
    // After the block's first frame the entries start from what the settled ones found; while no
    // carried generator has moved as far as it was from their reach, they find nothing but links.
    const bool settled_frame = lean_frame && keeps_constant;
    bool clear = settled_frame && !last_frame;
    for (size_t k = 0; clear && k < frame.carried_count; ++k) {
        const size_t i = carried_slots[k];
        const float dx = x[i] - carried_clear[k].x;
        const float dy = y[i] - carried_clear[k].y;
        clear = dx * dx + dy * dy < carried_clear[k].drift2;
    }
    for (TarnwickManipulator* m : manipulators) {
        if (m == nullptr) continue;
        if (!settled_frame || !m->kept_in_entries)
            m->apply(frame);
        else if (!clear)
            m->apply_settled(frame);
        // Without a transporter that takes triggers, the block's first frame finds all there
        // is to find.
        if (m->acts_on_transporters && (f == 0 || takes_triggers)) m->apply_to_transporters(transporters);
    }
    for (size_t k = 0; f == 0 && keeps_constant && k < frame.carried_count; ++k) {
        const size_t i = carried_slots[k];
        float clearance = std::numeric_limits<float>::infinity();
        for (TarnwickManipulator* m : manipulators)
            if (m != nullptr && m->kept_in_entries) clearance = std::min(clearance, m->clearance(frame, i));
        carried_clear[k] = {x[i], y[i], clearance * clearance};
    }
}

bool TarnwickRoom::prepared_for_block() {
    if (block_outputs.empty() || block_stepped.size() < generators.size()) return false;
    for (TarnwickListener* listener : listeners)
        if (listener != nullptr && !listener->can_mix_block(generators)) return false;
    return true;
}

void TarnwickRoom::mark_carried() {
    // Only manipulators read what is carried.
    for (size_t i = 0; !manipulators.empty() && i < generators.size(); ++i)
        if (generators[i] != nullptr) generators[i]->carried = false;
    for (TarnwickManipulator* m : manipulators)
        if (m != nullptr) m->carried = false;
    carries_transporters = false;
    for (TarnwickTransporter* t : transporters)
        if (t != nullptr && t->list_passengers(!manipulators.empty())) carries_transporters = true;
    gathered.carried_count = 0;
    for (size_t i = 0; !manipulators.empty() && i < generators.size(); ++i)
        if (generators[i] != nullptr && generators[i]->carried)
            carried_slots[gathered.carried_count++] = static_cast<uint32_t>(i);
}

void TarnwickRoom::plan_block(uint32_t frames) {
    for (TarnwickListener* listener : listeners)
        if (listener != nullptr) listener->begin_block(generators, frames);
    const size_t count = generators.size();
    uint8_t* stepped = block_stepped.data();
    // In a room stepped in order every generator is stepped on every frame. One whose radius glides
    // (the listeners read it) has its radius stepped on every frame and renders the rest of its
    // block after the frames, as does one that a manipulator reaches, from that frame on.
    bool steps_rooms = false;
    const bool in_order = steps_in_order;
    std::fill(block_visited.begin(), block_visited.end(), 0);
    for (size_t i = 0; i < count; ++i) {
        TarnwickGenerator* g = generators[i];
        stepped[i] = g == nullptr           ? RENDERED_AHEAD
                     : in_order             ? STEPPED
                     : !g->radius.settled() ? RADIUS_STEPPED
                                            : RENDERED_AHEAD;
        // A nested room stepped within the frames could carry one of this room's generators.
        if (stepped[i] == STEPPED && g->nested_room() != nullptr) steps_rooms = true;
        // The frames visit the slots not rendered ahead, and each frame's reached ones.
        if (stepped[i] != RENDERED_AHEAD) block_visited[i / 64] |= uint64_t{1} << (i % 64);
    }
    // Without manipulators only the listeners' look-ups read the generators' positions, so a
    // carrier of generators alone places them only for those and for the block's last frame.
    gathered.generators = generators.data();
    gathered.count = count;
    mark_carried();
    gathered.keeps_reach = !carries_transporters && !manipulators.empty() && !steps_rooms;
    // The frame before the block's first is not one of it.
    ++gathered.frame;
    // What the manipulators that stay put leave is summed on the first frame alone, and each
    // later frame's entries start from it: at most two terms of a sum then, which add alike in
    // either order. The entries start the block clear.
    if (keeps_constant) {
        std::fill(frame_left.begin(), frame_left.end(), FrameModulation{});
        std::fill(frame_constant.begin(), frame_constant.end(), FrameModulation{});
    }
    keeps_constant = gathered.keeps_reach && sums_in_any_order;
    // Without manipulators nothing reaches a generator, so one reset holds for every frame.
    if (manipulators.empty()) std::fill(frame_reached.begin(), frame_reached.end(), 0);
    takes_triggers = std::any_of(transporters.begin(), transporters.end(),
                                 [](TarnwickTransporter* t) { return t != nullptr && !t->loop; });
}

// What the manipulators left a generator goes where its path takes it, and its entry starts the
// next frame. Only a manipulator makes a generator keep it on each frame.
[[gnu::always_inline]] inline void TarnwickRoom::keep_frame(const BlockContext& block, uint32_t f, size_t i) {
    TarnwickGenerator* g = generators[i];
    if (g == nullptr) return;
    uint8_t* stepped = block_stepped.data();
    FrameModulation& left = frame_left[i];
    // Clear outside the blocks that keep it.
    const FrameModulation& next = frame_constant[i];
    const float radius_offset = left.offsets[modulation::RADIUS];
    if (stepped[i] == STEPPED) {
        g->take_modulation(left);
        g->radius.offset = radius_offset;
        left = next;
        g->set_transport(block.from(f));
        g->process();
        block_frame_outputs[i * max_block_frames + f] = g->get_output();
        return;
    }
    FrameModulation* kept = block_modulation.data() + i * max_block_frames;
    const uint64_t bit = uint64_t{1} << (i % 64);
    if (stepped[i] == RENDERED_AHEAD) {
        if (!left.any()) {
            left = next;
            return;
        }
        // The frames before saw no modulation.
        std::fill_n(kept, f, FrameModulation{});
        stepped[i] = MODULATED;
        block_visited[i / 64] |= bit;
    } else if (stepped[i] != RADIUS_STEPPED) {
        keep_unreached(i, f);
    }
    kept[f] = left;
    kept[f].offsets[modulation::RADIUS] = 0.0f;
    left = next;
    kept_to[i] = f + 1;
    // A radius settled without an offset, or under the offset of the frames until a manipulator
    // reaches it again, stays as it is; those frames' entries are `next`, kept when reached or rendered.
    const float next_radius = next.offsets[modulation::RADIUS];
    if (stepped[i] == MODULATED && radius_offset == 0.0f) {
        if (next_radius == 0.0f) block_visited[i / 64] &= ~bit;
        return;
    }
    stepped[i] = RADIUS_STEPPED;
    ModulatedParameter& r = g->radius;
    const float before = r.factor;
    r.offset = radius_offset;
    r.modulate();
    if (r.factor == before && std::bit_cast<uint32_t>(radius_offset) == std::bit_cast<uint32_t>(next_radius) &&
        r.settled_under(radius_offset)) {
        stepped[i] = RADIUS_SETTLED;
        block_visited[i / 64] &= ~bit;
    }
}

uint64_t TarnwickRoom::control_stage(const BlockContext& block, uint32_t frames, BlockTiming* timing) {
    const bool manipulated = !manipulators.empty();
    const size_t visit_words = block_visited.size();
    uint64_t manipulating_ns = 0;
    // The frames on which something reads the generators' positions: a listener's look-up, or
    // the block's last frame.
    uint64_t read = uint64_t{1} << (frames - 1);
    for (TarnwickListener* listener : listeners)
        if (listener != nullptr) read |= listener->renewing_frames();
    // Timed on one frame in 64, counted for the 64: the frame count skips one between blocks, so
    // the frame timed moves through the block (and a short block may have none).
    const uint64_t timed_frame = timing != nullptr ? gathered.frame % 64 : frames;
    const uint64_t carried = TarnwickTransporter::step_ahead(*this, block, frames, read, carries_transporters);
    // Those stepped ahead took their triggers then.
    const bool in_turn = std::any_of(transporters.begin(), transporters.end(),
                                     [](TarnwickTransporter* t) { return t != nullptr && !t->runs_ahead; });
    for (uint32_t f = 0; f < frames; ++f) {
        if ((carried >> f & 1u) != 0) {
            for (TarnwickTransporter* t : transporters) {
                if (t == nullptr) continue;
                if (t->runs_ahead) {
                    t->carry_run(f);
                    continue;
                }
                t->advance(block.playing, block.beat_of(f));
                t->carry_passengers();
            }
        }
        if (manipulated) {
            const bool timed = f == timed_frame;
            const uint64_t t1 = timed ? ostrel::steady_nanoseconds() : 0;
            gathered.constant = keeps_constant && f == 0 ? frame_constant.data() : nullptr;
            manipulate(f, frames);
            if (timed) manipulating_ns += 64 * (ostrel::steady_nanoseconds() - t1);
        }
        if (in_turn)
            for (TarnwickTransporter* t : transporters)
                if (t != nullptr && !t->runs_ahead) t->process_trigger(block.beat_of(f));
        // Every other generator is rendered ahead or keeps what the frames before left it, and
        // was left nothing new on this frame, so the loop over all would pass it by. In list order.
        for (size_t word = 0; word < visit_words; ++word)
            for (uint64_t bits = block_visited[word] | frame_reached[word]; bits != 0; bits &= bits - 1)
                keep_frame(block, f, word * 64 + static_cast<size_t>(__builtin_ctzll(bits)));
        for (TarnwickListener* listener : listeners)
            if (listener != nullptr) listener->control_frame(f);
    }
    return manipulating_ns;
}

void TarnwickRoom::keep_unreached(size_t i, uint32_t to) {
    FrameModulation entry = frame_constant[i];
    entry.offsets[modulation::RADIUS] = 0.0f;
    FrameModulation* kept = block_modulation.data() + i * max_block_frames;
    std::fill(kept + kept_to[i], kept + to, entry);
}

void TarnwickRoom::render_group(const BlockContext& block, uint32_t frames, size_t first, size_t last,
                                TarnwickGeneratorLanes& lanes) {
    const uint8_t* stepped = block_stepped.data();
    float* outputs = block_outputs.data();
    for (size_t i = first; i < last; ++i) {
        TarnwickGenerator* g = generators[i];
        if (g == nullptr) continue;
        float* out = outputs + (i - first) * max_block_frames;
        if (stepped[i] == STEPPED) {
            std::copy_n(block_frame_outputs.data() + i * max_block_frames, frames, out);
            continue;
        }
        g->set_transport(block);
        const bool modulated = stepped[i] != RENDERED_AHEAD;
        // Nothing set triggers or offsets of a generator rendered ahead within the block; one that
        // no manipulator reached since some frame keeps what the frame before left it.
        if (!modulated) g->clear_modulation();
        if (stepped[i] == MODULATED || stepped[i] == RADIUS_SETTLED) keep_unreached(i, frames);
        g->render(out, frames, modulated ? block_modulation.data() + i * max_block_frames : nullptr, lanes);
    }
    lanes.flush();
}

void TarnwickRoom::sum_listeners(uint32_t frames, float* left, float* right, float* mono) {
    float l[max_block_frames];
    float r[max_block_frames];
    for (TarnwickListener* listener : listeners) {
        if (listener == nullptr) continue;
        listener->end_block(l, r);
        const bool stereo = listener->is_stereo();
        for (uint32_t f = 0; f < frames; ++f) {
            left[f] += l[f];
            right[f] += r[f];
            mono[f] += stereo ? l[f] + r[f] : l[f];
        }
    }
}

void TarnwickRoom::process_block(const BlockContext& block, uint32_t frames, float* left, float* right, float* mono,
                                 BlockTiming* timing) {
    std::fill_n(left, frames, 0.0f);
    std::fill_n(right, frames, 0.0f);
    std::fill_n(mono, frames, 0.0f);
    for (uint32_t first = 0; first < frames; first += max_block_frames) {
        const uint32_t n = std::min(max_block_frames, frames - first);
        const BlockContext part = first == 0 ? block : block.from(first);
        // The main thread prepares a room under the lock of every change to its lists, so only a
        // room never prepared fails here: it has no scratch for the stages and stays silent and still.
        if (prepared_for_block()) run_stages(part, n, left + first, right + first, mono + first, timing);
        last_left = left[first + n - 1];
        last_right = right[first + n - 1];
        if (block.solo != nullptr && block.solo->room == this)
            for (uint32_t f = first; f < first + n; ++f) block.solo->put(left[f], right[f]);
    }
}

void TarnwickRoom::run_stages(const BlockContext& block, uint32_t frames, float* left, float* right, float* mono,
                              BlockTiming* timing) {
    uint64_t t0 = timing != nullptr ? ostrel::steady_nanoseconds() : 0;
    // Adds the time since the last lap to `part` of the timing.
    auto lap = [&](uint64_t BlockTiming::*part) {
        if (timing == nullptr) return;
        const uint64_t t1 = ostrel::steady_nanoseconds();
        timing->*part += t1 - t0;
        t0 = t1;
    };
    // The generators that render ahead read no noise state, so their steps of it are taken at
    // once at the block's end; a room stepped in order takes them as it goes.
    TarnwickGeneratorLanes lanes;
    // Control: frame by frame, everything that moves, and what the generators are left.
    plan_block(frames);
    const uint64_t manipulating_ns = control_stage(block, frames, timing);
    if (timing != nullptr) {
        const uint64_t t1 = ostrel::steady_nanoseconds();
        const uint64_t manipulating = std::min(manipulating_ns, t1 - t0);
        timing->manipulators += manipulating;
        timing->transporters += t1 - t0 - manipulating;
        t0 = t1;
    }
    // Audio and mix, a group of generators at a time (`block_group` says why).
    for (size_t first = 0; first < generators.size(); first += block_group) {
        const size_t last = std::min(generators.size(), first + block_group);
        render_group(block, frames, first, last, lanes);
        lap(&BlockTiming::generators);
        for (TarnwickListener* listener : listeners)
            if (listener != nullptr) listener->mix_range(first, last, block_outputs.data(), max_block_frames);
        // The last group's mix is timed with the sum.
        if (last < generators.size()) lap(&BlockTiming::listeners);
    }
    lanes.step_noise();
    sum_listeners(frames, left, right, mono);
    lap(&BlockTiming::listeners);
}

void TarnwickRoom::reset_block() {
    for (TarnwickListener* listener : listeners)
        if (listener != nullptr) listener->level = 0.0f;
    for (TarnwickGenerator* g : generators)
        if (g != nullptr) g->reset_block();
}

void TarnwickRoom::prepare() {
    steps_in_order = false;
    for (TarnwickGenerator* g : generators) {
        if (g == nullptr) continue;
        if (TarnwickRoom* nested = g->nested_room()) nested->depth = depth + 1;
        g->prepare();
        if (!g->renders_blocks()) steps_in_order = true;
    }
    // Listeners index their tables by a generator's place in the list, not by its id, so a
    // huge id cannot make them huge.
    for (TarnwickListener* listener : listeners)
        if (listener != nullptr) listener->resize_gains(generators);
    int sharing[modulation::TARGETS] = {};
    sums_in_any_order = true;
    for (TarnwickManipulator* m : manipulators) {
        if (m == nullptr) continue;
        m->prepare(generators.size());
        const int target = m->modulation_target;
        if (target >= 0 && target < modulation::TARGETS && ++sharing[target] > 2) sums_in_any_order = false;
    }
    if (block_outputs.size() < block_group * max_block_frames) block_outputs.resize(block_group * max_block_frames);
    // Whole vectors, the padding never within reach.
    const size_t padded = (generators.size() + 3) / 4 * 4;
    frame_x.assign(padded, std::numeric_limits<float>::quiet_NaN());
    frame_y.assign(padded, std::numeric_limits<float>::quiet_NaN());
    block_stepped.resize(generators.size());
    kept_to.resize(generators.size());
    carried_slots.resize(generators.size());
    carried_clear.resize(generators.size());
    frame_left.assign(generators.size(), FrameModulation{});
    frame_constant.assign(generators.size(), FrameModulation{});
    keeps_constant = false;
    frame_reached.assign((generators.size() + 63) / 64, 0);
    block_visited.resize((generators.size() + 63) / 64);
    block_frame_outputs.resize(generators.size() * max_block_frames);
    block_modulation.resize(generators.size() * max_block_frames);
    gathered.x = frame_x.data();
    gathered.y = frame_y.data();
    gathered.carried = carried_slots.data();
    gathered.left = frame_left.data();
    gathered.reached = frame_reached.data();
}

void TarnwickRoom::align_transporters(double beat, bool resets) {
    for (TarnwickTransporter* t : transporters)
        if (t != nullptr) t->restart(beat);
    for (TarnwickGenerator* g : generators) {
        if (g == nullptr) continue;
        if (resets) g->reset();
        if (TarnwickRoom* nested = g->nested_room()) nested->align_transporters(beat, resets);
    }
}

int TarnwickRoom::nesting_height() {
    int height = 0;
    for (TarnwickGenerator* g : generators)
        if (TarnwickRoom* nested = g != nullptr ? g->nested_room() : nullptr)
            height = std::max(height, 1 + nested->nesting_height());
    return height;
}

bool TarnwickRoom::holds_room(const TarnwickRoom* room) {
    if (room == this) return true;
    for (TarnwickGenerator* g : generators) {
        if (g == nullptr) continue;
        if (TarnwickRoom* nested = g->nested_room(); nested != nullptr && nested->holds_room(room)) return true;
    }
    return false;
}

bool TarnwickRoom::can_take(TarnwickEntity* entity) {
    auto* g = dynamic_cast<TarnwickGenerator*>(entity);
    TarnwickRoom* nested = g != nullptr ? g->nested_room() : nullptr;
    if (nested == nullptr) return true;
    // A room generator inside its own rooms would make the room step endless.
    return !nested->holds_room(this) && depth + 1 + nested->nesting_height() <= max_depth;
}

void collect_modulation_faults(TarnwickRoom& room, std::vector<std::string>& warnings) {
    for (TarnwickGenerator* g : room.generators) {
        if (g == nullptr) continue;
        std::string warning = g->take_modulation_fault();
        if (!warning.empty()) warnings.push_back(std::move(warning));
        if (TarnwickRoom* nested = g->nested_room()) collect_modulation_faults(*nested, warnings);
    }
}

void report_modulation_faults(TarnwickRoom& room) {
    std::vector<std::string> warnings;
    collect_modulation_faults(room, warnings);
    for (const std::string& warning : warnings) ostrel::warning(warning);
}
