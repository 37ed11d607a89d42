/*
 * Turns the scene into one drawn frame, split around scene_mutex. editor_draw holds the mutex
 * while its helpers pick, update and fill the globals of frame_state.h, then draws from those and
 * from its own list of entity pointers. The scene goes into scene_buffer, which is painted into
 * the main window and again into the second one. The order matters: picking needs this frame's
 * mouse position, and the mirror needs a finished scene buffer.
 */
#include "app/editor/frame_draw.h"

#include <SDL3/SDL_video.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include "app/editor/FrameProfiler.h"
#include "app/editor/PGraphicsCanvas.h"
#include "app/editor/editor_state.h"
#include "app/editor/entity_removal.h"
#include "app/editor/frame_state.h"
#include "app/editor/group_moves.h"
#include "app/editor/hud.h"
#include "app/editor/mouse_editing.h"
#include "app/editor/parameter_mode.h"
#include "app/editor/scene_commands.h"
#include "app/editor/scene_view.h"
#include "app/editor/splash.h"
#include "app/editor/stacks.h"
#include "app/editor/text_editing.h"
#include "app/model/TarnwickCommentBox.h"
#include "app/model/TarnwickEntity.h"
#include "app/model/TarnwickGenerator.h"
#include "app/model/TarnwickListener.h"
#include "app/model/TarnwickManipulator.h"
#include "app/model/TarnwickRoom.h"
#include "app/model/TarnwickTransporter.h"
#include "app/model/entity_muting.h"
#include "app/shell/Benchmark.h"
#include "app/shell/TarnwickOSC.h"
#include "app/shell/app_globals.h"
#include "app/shell/audio_engine.h"
#include "app/shell/command_line.h"
#include "app/shell/project_editor_state.h"
#include "graphics/PGraphics.h"
#include "runtime/OstrelSettings.h"
#include "runtime/PWindow.h"
#include "runtime/Subsystem.h"
#include "runtime/hid_events.h"
#include "runtime/logging.h"
#include "runtime/main_loop.h"
#include "util/clock.h"
#include "util/formatting.h"
#include "util/window_settings.h"

ostrel::PWindow* second_window = nullptr;

namespace {

uint64_t now_ns() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// CPU time of the calling thread, which leaves out the time it spends blocked, for instance on
// scene_mutex; 0 when the clock cannot be read.
uint64_t thread_cpu_ns() {
    timespec t{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) != 0) return 0;
    return static_cast<uint64_t>(t.tv_sec) * 1000000000u + static_cast<uint64_t>(t.tv_nsec);
}

// Needs a current OpenGL context. The result is empty when the function lookup or the query yields
// null.
std::string gpu_name() {
    using GetString = const unsigned char* (*)(unsigned int);
    auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (get_string == nullptr) return {};
    const unsigned char* name = get_string(0x1F01);
    return name != nullptr ? reinterpret_cast<const char*>(name) : "";
}

std::string three_digits(uint32_t id) { return ostrel::formatNumber(static_cast<int>(id), 3); }

// Changes entities and the transport, so it must run with scene_mutex held. A command that fails
// is reported with its address, and the loop goes on.
void apply_osc_commands() {
    if (osc_input == nullptr) return;
    std::vector<OscCommand> commands = osc_input->take_commands();
    std::vector<TarnwickEntity*> all;
    for (const OscCommand& command : commands) {
        if (command.kind == OscCommand::mute) {
            if (all.empty()) top_room.collect_entities_recursive(all);
            TarnwickEntity* found = nullptr;
            for (TarnwickEntity* e : all) {
                if (e != nullptr && e->id == command.entity_id) {
                    found = e;
                    break;
                }
            }
            if (found == nullptr) {
                osc_input->report_error("no entity " + std::to_string(command.entity_id), command.address);
                continue;
            }
            // An id may name a handle; the mute then applies to its owner, and the type test below
            // looks at the owner too.
            if (found->owner() != nullptr) found = found->owner();
            if (dynamic_cast<TarnwickGenerator*>(found) != nullptr ||
                dynamic_cast<TarnwickManipulator*>(found) != nullptr ||
                dynamic_cast<TarnwickListener*>(found) != nullptr ||
                dynamic_cast<TarnwickTransporter*>(found) != nullptr) {
                set_entity_muted(found, command.value);
                osc_activity_until = ostrel::elapsedMillis() + 150;
            } else {
                osc_input->report_error("entity " + std::to_string(command.entity_id) + " has no MUTE",
                                        command.address);
            }
        } else if (command.kind == OscCommand::error_kind) {
            osc_input->report_error(command.error, command.address);
        } else {
            play_transport = command.value;
            osc_activity_until = ostrel::elapsedMillis() + 150;
        }
    }
}

// With a multi-selection there is no single selection; during a drag, a keyboard selection or a
// frozen hover the present one is kept.
void hover_pick(const std::vector<TarnwickEntity*>& list) {
    if (!multi_selection.empty()) {
        selected_entity = nullptr;
        return;
    }
    if (drag_active || keyboard_select || hover_frozen) return;
    selected_entity = nullptr;
    float best = std::numeric_limits<float>::max();
    const float point[3] = {mouse_world[0], mouse_world[1], 0};
    for (TarnwickEntity* e : list) {
        if (e == nullptr || !e->pickable) continue;
        // A later hit replaces an earlier one, so list order can decide; best is handed to each
        // hit_test and starts at the largest float, so that it rules out no first hit.
        if (TarnwickEntity* hit = e->hit_test(point, best); hit != nullptr) selected_entity = hit;
    }
}

// Copies names, positions and parameter values into strings while scene_mutex is held, so that
// these texts stay valid after the unlock.
void prepare_hud_texts() {
    if (multi_selection.empty()) {
        if (selected_entity != nullptr) {
            const float* p = selected_entity->get_position();
            hud_selection_text = selected_entity->display_name() + "[" + three_digits(selected_entity->id) + "] (" +
                                 ostrel::formatNumber(p[0], 0) + "," + ostrel::formatNumber(p[1], 0) + ")";
        } else {
            hud_selection_text.clear();
        }
    } else {
        const size_t n = multi_selection.size();
        hud_selection_text = std::to_string(n) + (n == 1 ? " ENTITY" : " ENTITIES");
    }
    if (global_parameter_mode) {
        hud_edited_text = "GLOBAL";
    } else if (edited_entity != nullptr) {
        hud_edited_text = edited_entity->display_name() + "[" + three_digits(edited_entity->id) + "]";
    } else {
        hud_edited_text.clear();
    }

    TarnwickTextEditable* active = current_text_target();
    hud_typing = active == &tweak_entry;
    hud_parameter_lines.clear();
    for (const TweakParameter& parameter : get_tweak_parameters()) {
        const bool typed = hud_typing && parameter.name == tweak_entry.parameter;
        hud_parameter_lines.push_back(pad_label(parameter.name, 12) +
                                      (typed ? tweak_entry.text : parameter.shown_text()));
    }
    const int32_t lines = static_cast<int32_t>(hud_parameter_lines.size());
    // Kept inside the list: with 5 lines an index of 9 becomes 4. parameter_index itself is left
    // alone.
    hud_parameter_index = lines == 0 ? 0 : std::clamp(parameter_index, 0, lines - 1);
    hud_caret_column = -1;
    if (active != nullptr && lines > 0 && (edited_entity == nullptr || edited_entity->kind() != COMMENT)) {
        // The label is padded to 12 columns, so a cursor at 3 in "440" gives column 15. The cursor
        // is capped at the text length. An edited comment box gets no caret here.
        hud_caret_column = 12 + static_cast<int32_t>(std::min<uint64_t>(active->cursor, active->text.size()));
    }
}

void copy_scope_levels() {
    const size_t n = LevelHistory::size;
    scope_levels.resize(n);
    // Unrolls the ring from its index on: with 4 entries and index 2 the order is 2, 3, 0, 1.
    for (size_t i = 0; i < n; ++i) scope_levels[i] = level_history.entries[(level_history.index + i) % n];
}

}  // namespace

int scene_canvas_density() {
    int d = scene_density;
    if (d <= 0) {
        d = ostrel::g != nullptr ? ostrel::g->get_pixel_density() : 1;
        if (second_window != nullptr && ostrel::width > 0 && ostrel::height > 0) {
            const float fit = std::min(static_cast<float>(second_window->width) / ostrel::width,
                                       static_cast<float>(second_window->height) / ostrel::height);
            // Gives the second window enough pixels too: for a 1280x720 main window and a
            // 2560x1440 second one of density 2, fit is 2 and d becomes at least 4.
            d = std::max(d, static_cast<int>(std::ceil(fit * static_cast<float>(second_window->density))));
        }
    }
    // The scene buffer, window times density, must stay a size the renderer holds.
    const float side = std::max(ostrel::width, ostrel::height);
    // Truncated so that side times d stays within the limit: with a limit of 4096 and a side of
    // 1280, 3.2 becomes 3 and a d of 4 drops to 3.
    if (side >= 1.0f) d = std::min(d, std::max(1, static_cast<int>(static_cast<float>(max_window_side) / side)));
    return d < 2 ? 1 : d;
}

void mirror_into_second_window() {
    if (second_window == nullptr || scene_buffer == nullptr || second_window->canvas == nullptr) return;
    const float sw = static_cast<float>(second_window->width);
    const float sh = static_cast<float>(second_window->height);
    // The smaller ratio keeps the whole scene visible: 1000x500 into 1600x1000 takes 1.6 over 2,
    // so the image is 1600x800 with 100 left above and below.
    const float s = std::min(sw / ostrel::width, sh / ostrel::height);
    ostrel::PGraphics* canvas = second_window->canvas;
    canvas->background(scene_background);
    canvas->image(scene_buffer, (sw - ostrel::width * s) * 0.5f, (sh - ostrel::height * s) * 0.5f, ostrel::width * s,
                  ostrel::height * s);
}

// Keeps two sizes apart: the pixel store is the window size times d, while width and height stay
// in window units so that the scene draws in the same coordinates at any density.
void prepare_scene_canvas(int d) {
    const int w = static_cast<int>(ostrel::width);
    const int h = static_cast<int>(ostrel::height);
    if (scene_buffer == nullptr) {
        scene_buffer = ostrel::createGraphics(w * d, h * d, -1);
        // scene_buffer stays null, so the next frame tries again and this one draws straight into
        // the window.
        if (scene_buffer == nullptr) return;
        scene_buffer->strokeJoin(53);
        scene_buffer->ellipseDetail(72);
    } else if (scene_buffer->get_pixel_density() != d || scene_buffer->width != ostrel::width ||
               scene_buffer->height != ostrel::height) {
        scene_buffer->resize(w * d, h * d, nullptr);
    } else {
        return;
    }
    scene_buffer->pixelDensity(d);
    // Creation and resizing got pixel sizes, so the window size is put back: at 1280x720 and
    // density 2, width reads 1280, not 2560. Otherwise the comparison above would ask for a resize
    // again next frame.
    scene_buffer->width = ostrel::width;
    scene_buffer->height = ostrel::height;
    ostrel::console("scene canvas: ", ostrel::width, "x", ostrel::height, " @ density ", d);
}

void editor_draw() {
    FrameTimestamps t{};
    const bool measuring = benchmark.active;
    if (measuring) {
        t.start = now_ns();
        t.cpu_start = thread_cpu_ns();
        if (ostrel::frameCount <= 1) {
            benchmark.phase = Benchmark::FIRST_FRAME;
            benchmark.set_window_info(static_cast<int32_t>(ostrel::width), static_cast<int32_t>(ostrel::height),
                                      ostrel::g != nullptr ? ostrel::g->get_pixel_density() : 1,
                                      second_window != nullptr ? second_window->width : 0,
                                      second_window != nullptr ? second_window->height : 0, start_fullscreen,
                                      gpu_name());
        }
    }

    if (profile_frames) frame_profiler.begin_frame();

    std::vector<TarnwickEntity*> list;
    std::vector<std::string> modulation_faults;
    {
        // Raised while this thread waits for the mutex and lowered once it has it, so that another
        // thread can see the wait. The mutex, not this flag, orders the scene data.
        ui_wants_scene_lock.store(true, std::memory_order_relaxed);
        std::lock_guard<std::mutex> lock(scene_mutex);
        ui_wants_scene_lock.store(false, std::memory_order_relaxed);
        if (measuring) t.locked = now_ns();

        apply_osc_commands();
        current_room->collect_entities(list);
        update_mouse_world();
        // The hover stays frozen only until the mouse leaves the stored spot. This has to come
        // before hover_pick, which returns early while frozen.
        if (hover_frozen && (ostrel::mouseX != hover_frozen_at[0] || ostrel::mouseY != hover_frozen_at[1])) {
            hover_frozen = false;
        }
        place_pickable_icons(list);
        hover_pick(list);
        // When a finished operation reports true, the list is collected again, because the updates
        // and the drawing below walk its pointers and would otherwise use a stale set.
        if (finish_released_operations()) {
            list.clear();
            current_room->collect_entities(list);
        }
        run_held_operations();
        room_entity_count = static_cast<int32_t>(list.size());
        std::vector<TarnwickEntity*> children;
        for (TarnwickEntity* e : list) {
            if (e == nullptr) continue;
            e->update();
            children.clear();
            e->collect_children(children);
            for (TarnwickEntity* child : children) child->update();
        }
        collect_modulation_faults(top_room, modulation_faults);
        update_previews();
        prepare_hud_texts();
        copy_scope_levels();
    }
    if (measuring) t.unlocked = t.lock_released = now_ns();
    // The faults were gathered under the lock but are logged after it, which keeps the logging out
    // of the locked time.
    for (const std::string& warning : modulation_faults) ostrel::warning(warning);
    // list still holds plain entity pointers after the unlock, here and in draw_scene, so the
    // entities must live until the scene is drawn.
    update_stacks(list);
    hud_stack_text = crowded_stack_size >= 1 ? std::to_string(crowded_stack_size) + " ( ZOOM IN )" : "";

    prepare_scene_canvas(scene_canvas_density());
    ostrel::PGraphics* g = ostrel::g;
    if (g != nullptr) {
        g->background(scene_background);
        if (scene_buffer != nullptr) {
            scene_buffer->beginDraw();
            draw_scene(scene_buffer, list);
            scene_buffer->endDraw();
            if (measuring) t.scene_drawn = now_ns();
            g->image(scene_buffer, 0, 0, ostrel::width, ostrel::height);
        } else {
            draw_scene(g, list);
            if (measuring) t.scene_drawn = now_ns();
        }
        if (measuring) t.blitted = now_ns();
        if (osd_info || osd_ops) {
            // Both overlays lay their boxes in the first pass and write in the second, so a box of
            // one cannot cover the text of the other.
            for (const bool boxed : {true, false}) {
                hud_boxed = boxed;
                if (osd_ops) draw_key_hints(g, ostrel::width * 0.5f, 32);
                if (osd_info) draw_hud(g, 10, 32);
            }
            hud_boxed = false;
        }
    }
    draw_splash();
    if (measuring) t.osd_drawn = now_ns();
    mirror_into_second_window();
    if (measuring) t.second_window_drawn = now_ns();

    if (profile_frames) frame_profiler.end_frame();
    if (measuring) {
        t.end = now_ns();
        t.cpu_end = thread_cpu_ns();
        benchmark.record_frame(t);
        // Switched after the record, so the first frame is filed under FIRST_FRAME and later ones
        // under STEADY.
        benchmark.phase = Benchmark::STEADY;
        if (benchmark.is_finished()) {
            benchmark.write_report();
            ostrel::exit();
        }
    }
    if (quit_after_frames >= 1 && ostrel::frameCount >= quit_after_frames) {
        ostrel::console("rendered ", quit_after_frames, " frames, quitting ( `--quit-after-frames` )");
        ostrel::exit();
    }
}
