/*
 * Runs whole editor frames without a window and checks what they leave in the editor globals:
 * picking, stacks and their exploded ring, dragging, rectangle selection, OSC commands and HUD
 * text. Most tests place oscillators in top_room, set the mouse or keys, and call editor_draw one
 * or more times. State such as exploded_stack and the drag carries over from one frame to the
 * next, so the order of the calls matters. Some tests call the helpers for labels, colours,
 * clustering and density directly.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/editor/editor_state.h"
#include "app/editor/frame_draw.h"
#include "app/editor/frame_state.h"
#include "app/editor/hud.h"
#include "app/editor/scene_view.h"
#include "app/editor/stacks.h"
#include "app/model/TarnwickGeneratorOscillator.h"
#include "app/model/TarnwickListener.h"
#include "app/model/TarnwickRoom.h"
#include "app/model/TarnwickTransporterPath.h"
#include "app/model/scene_drawing.h"
#include "app/shell/TarnwickOSC.h"
#include "app/shell/app_globals.h"
#include "app/shell/key_bindings.h"
#include "app/shell/project_editor_state.h"
#include "app/shell/recording.h"
#include "app/shell/startup.h"
#include "graphics/PGraphics.h"
#include "key_fixture.h"
#include "runtime/OstrelSettings.h"
#include "runtime/hid_events.h"
#include "runtime/main_loop.h"
#include "util/formatting.h"

using namespace editor_test;

namespace {

// Makes an oscillator at a world point and lists it in top_room, where editor_draw finds it. The
// position is set and update() run before it is listed, so the entity is ready for clustering,
// which works on drawn positions.
TarnwickGeneratorOscillator* oscillator_at(float x, float y) {
    auto* o = new TarnwickGeneratorOscillator(48000.0f);
    const float p[3] = {x, y, 0};
    o->set_position(p);
    o->update();
    top_room.generators.push_back(o);
    return o;
}

TEST(HudText, LabelsAndKeysAsTheHintsShowThem) {
    EXPECT_EQ(pad_label("ENTITIES", 8), "ENTITIES");
    // Nine characters are cut to eight, so a long label cannot shift the column after it.
    EXPECT_EQ(pad_label("UNDERRUNS", 8), "UNDERRUN");
    EXPECT_EQ(pad_label("PLAY", 8), "PLAY    ");
    // The escaped arrow is one character of three bytes. The label has three characters, so width
    // 4 adds one space; counting bytes would see five and cut it.
    EXPECT_EQ(pad_label("\xE2\x87\xA7+m", 4), "\xE2\x87\xA7+m ");
    fill_key_bindings();
    EXPECT_EQ(key_text(key_bindings[ACTION_MUTE]), "\xE2\x87\xA7+m");
    EXPECT_EQ(key_text(key_bindings[32]), "CTRL+\xE2\x87\xA7+i");
    EXPECT_EQ(key_text(key_bindings[18]), "\xE2\x87\xA7+SPACE");
    EXPECT_EQ(key_text(key_bindings[30]), "ESC");
    EXPECT_EQ(key_text(key_bindings[9]), "ALT+r");
    EXPECT_EQ(recorded_time(65u * 48000u, 48000), "00:01:05");
    // A sample rate of zero gives zero time instead of a division by zero.
    EXPECT_EQ(recorded_time(1000, 0), "00:00:00");
    key_bindings.clear();
}

TEST(SceneView, GridStepsAndColours) {
    EXPECT_EQ(visible_grid_step(32, 1920, 1080), 32.0f);
    // At ten times the window size the step is eight times as wide, so the number of grid lines
    // stays bounded.
    EXPECT_EQ(visible_grid_step(32, 19200, 10800), 256.0f);
    // 255 * 0.5 = 127.5 is truncated to 127, which is 0x7F. The colour bits stay as they were.
    EXPECT_EQ(with_alpha_scaled(0xFF336699u, 0.5f) >> 24, 0x7Fu);
    EXPECT_EQ(with_alpha_scaled(0xFF336699u, 0.5f) & 0xFFFFFFu, 0x336699u);
    EXPECT_EQ(lerp_color(0xFF000000u, 0xFFFFFFFFu, 0.5f) & 0xFFu, 0x7Fu);
}

struct Frame : EditorTest {
    // With an 800 x 600 window and zoom 1, the world origin lies at window point (400, 300), which
    // mouse_over relies on.
    void SetUp() override {
        EditorTest::SetUp();
        ostrel::width = 800;
        ostrel::height = 600;
        scene_drawing_state().view_zoom = 1.0f;
        exploded_stack.clear();
        multi_selection.clear();
    }
    void TearDown() override {
        // A test may have pointed osc_input at a receiver on its own stack, which is gone by now,
        // so the pointer must not outlive the test.
        osc_input = nullptr;
        exploded_stack.clear();
        EditorTest::TearDown();
    }
    // The window point over a world point at zoom 1 and no pan.
    static void mouse_over(float x, float y) {
        ostrel::mouseX = x + 400;
        ostrel::mouseY = y + 300;
    }
};

TEST_F(Frame, StacksAreTheGroupsCloserThanOneIcon) {
    // The limit is strict: 47 apart is one stack, while 48, exactly one icon, is none.
    std::vector<TarnwickEntity*> list = {oscillator_at(0, 0), oscillator_at(47, 0), oscillator_at(200, 0),
                                         oscillator_at(248, 0)};
    std::vector<StackCluster> clusters = cluster_entities(list, false);
    ASSERT_EQ(clusters.size(), 1u);
    EXPECT_EQ(clusters[0].members.size(), 2u);

    // The ends are 80 apart and join only through the middle one, so closeness passes along a
    // chain.
    std::vector<TarnwickEntity*> chain = {oscillator_at(1000, 0), oscillator_at(1040, 0), oscillator_at(1080, 0)};
    clusters = cluster_entities(chain, false);
    ASSERT_EQ(clusters.size(), 1u);
    EXPECT_EQ(clusters[0].members.size(), 3u);

    // Four icons would need a radius of 48 * 4 * 1.25 / 6.28 = 38.2, so the minimum of one icon
    // applies. Eight need 76.4 and get it.
    EXPECT_FLOAT_EQ(stack_ring_radius(4), 48.0f);
    EXPECT_NEAR(stack_ring_radius(8), 48.0f * 8 * 1.25f / 6.2831855f, 1e-3);
}

// The stacks by their definition: every pair closer than one icon joins, groups in the order of
// their first member.
std::vector<std::vector<TarnwickEntity*>> stacks_of_all_pairs(const std::vector<TarnwickEntity*>& list) {
    const float icon = clamped_icon_size(48.0f);
    std::vector<int> group(list.size());
    // Each entity starts as its own group, numbered by its index.
    for (size_t i = 0; i < list.size(); ++i) group[i] = static_cast<int>(i);
    for (size_t i = 0; i < list.size(); ++i) {
        for (size_t j = i + 1; j < list.size(); ++j) {
            const float dx = list[i]->drawn_position[0] - list[j]->drawn_position[0];
            const float dy = list[i]->drawn_position[1] - list[j]->drawn_position[1];
            // The negated comparison matters for positions that are not finite: a NaN distance
            // makes the inner test false, so the pair is skipped and not joined.
            if (!(dx * dx + dy * dy < icon * icon) || group[i] == group[j]) continue;
            const int from = std::max(group[i], group[j]);
            const int to = std::min(group[i], group[j]);
            // The higher number is replaced by the lower throughout, so a group's number is the
            // index of its first member. That gives the order of the stacks below.
            for (int& g : group) g = g == from ? to : g;
        }
    }
    std::vector<std::vector<TarnwickEntity*>> stacks(list.size());
    for (size_t i = 0; i < list.size(); ++i) stacks[static_cast<size_t>(group[i])].push_back(list[i]);
    // A group of one is not a stack. The slots of merged groups are empty and go as well.
    std::erase_if(stacks, [](const std::vector<TarnwickEntity*>& s) { return s.size() < 2; });
    return stacks;
}

TEST_F(Frame, GridStacksAreTheStacksOfAllPairs) {
    // Cell borders at multiples of the icon, negative coordinates, exact distances, chains across
    // cells, coinciding points and positions that are not finite.
    struct Scene {
        float zoom;
        std::vector<std::array<float, 2>> points;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // (33.9, 33.9) is 47.94 from the origin, just inside one icon, while (48, 0) is just outside.
    // The two points at (-1e30, 1e30) coincide and must still join, although a cell number for
    // them fits no integer type.
    std::vector<Scene> scenes = {
        {1.0f, {{47.9f, 0}, {48.1f, 0}, {0, 0}, {96, 0}, {-0.1f, -47.95f}, {143.9f, 0}}},
        {1.0f, {{-48, -48}, {0, 0}, {-1, -1}, {48, 0}, {0, 48}, {33.9f, 33.9f}, {inf, 0}, {nan, 5}, {5, 5}}},
        {0.25f, {{0, 0}, {63.9f, 0}, {127.8f, 0}, {1000, 1000}, {1000, 1000}, {-1e30f, 1e30f}, {-1e30f, 1e30f}}},
        {1.0f, {{1000, 1000}, {-2000, 5}, {1000, 1000}, {1047, 1000}, {-2000, 5}, {-2000, -43}}},
    };
    Scene random{1.0f, {}};
    // A fixed seed gives the same 400 points on each run, so a failing scene can be repeated. The
    // unsigned arithmetic wraps by definition.
    uint32_t seed = 12345;
    for (int i = 0; i < 400; ++i) {
        seed = seed * 1664525u + 1013904223u;
        // The upper 24 bits fit a float exactly. Divided by 2^24 they give 0 to 1, which is spread
        // over -600 to 600.
        const float x = static_cast<float>(seed >> 8) / 16777216.0f * 1200.0f - 600.0f;
        seed = seed * 1664525u + 1013904223u;
        const float y = static_cast<float>(seed >> 8) / 16777216.0f * 1200.0f - 600.0f;
        random.points.push_back({x, y});
    }
    scenes.push_back(random);
    for (size_t k = 0; k < scenes.size(); ++k) {
        scene_drawing_state().view_zoom = scenes[k].zoom;
        // The preceding scene's oscillators must leave the room before this scene's are added.
        top_room.clear();
        std::vector<TarnwickEntity*> list;
        for (const auto& p : scenes[k].points) list.push_back(oscillator_at(p[0], p[1]));
        const std::vector<std::vector<TarnwickEntity*>> expected = stacks_of_all_pairs(list);
        const std::vector<StackCluster> clusters = cluster_entities(list, true);
        ASSERT_EQ(clusters.size(), expected.size()) << "scene " << k;
        // Order counts twice here: stacks by their first member, and members as they stand in the
        // list.
        for (size_t c = 0; c < clusters.size(); ++c) EXPECT_EQ(clusters[c].members, expected[c]) << "scene " << k;
    }
}

TEST_F(Frame, AnExplodedStackKeepsEachMemberInItsOwnDirection) {
    TarnwickEntity* up = oscillator_at(0, -10);
    TarnwickEntity* right = oscillator_at(10, 0);
    TarnwickEntity* down = oscillator_at(0, 10);
    TarnwickEntity* left = oscillator_at(-10, 0);
    // The members are passed in a jumbled order. The ring has to sort them by direction, clockwise
    // from straight above, with y growing downwards.
    const std::vector<StackCluster> clusters = cluster_entities({left, down, right, up}, false);
    ASSERT_EQ(clusters.size(), 1u);
    explode_stack(&clusters[0]);
    EXPECT_EQ(exploded_stack, (std::vector<TarnwickEntity*>{up, right, down, left}));

    // Hovered with explode-on-hover on: the frame lays the ring out, slot 0 straight above.
    mouse_over(0, 0);
    // Emptied again so that the ring found after the draw comes from hovering and not from the
    // explode_stack call above.
    exploded_stack.clear();
    editor_draw();
    ASSERT_EQ(exploded_stack.size(), 4u);
    EXPECT_NEAR(up->icon_position[1], -48.0f, 1e-3);
    EXPECT_NEAR(right->icon_position[0], 48.0f, 1e-3);
    // Two entries for each of the four members.
    EXPECT_EQ(explode_spokes.size(), 8u);
}

TEST_F(Frame, ExplodedMembersArePickedAtTheirRingSlots) {
    TarnwickEntity* up = oscillator_at(0, -10);
    TarnwickEntity* right = oscillator_at(10, 0);
    oscillator_at(0, 10);
    oscillator_at(-10, 0);
    mouse_over(0, 0);
    editor_draw();
    ASSERT_EQ(exploded_stack.size(), 4u);
    // The slot straight above the centre and the one to its right, far from the true positions.
    mouse_over(0, -48);
    editor_draw();
    EXPECT_EQ(selected_entity, up);
    mouse_over(46, 0);
    editor_draw();
    EXPECT_EQ(selected_entity, right);
    EXPECT_EQ(exploded_stack.size(), 4u);
    // Out of the ring's reach the stack closes, and its members are picked where they are.
    mouse_over(300, 0);
    editor_draw();
    EXPECT_TRUE(exploded_stack.empty());
    EXPECT_NEAR(up->icon_position[1], -10.0f, 1e-3);
    EXPECT_EQ(selected_entity, nullptr);
}

TEST_F(Frame, ThirteenStackedEntitiesAskToZoomIn) {
    // Positions 0 to 12 are one unit apart, so all thirteen form a single stack with the mouse at
    // its middle.
    for (int i = 0; i < 13; ++i) oscillator_at(static_cast<float>(i), 0);
    mouse_over(6, 0);
    editor_draw();
    EXPECT_TRUE(exploded_stack.empty());
    EXPECT_EQ(hud_stack_text, "13 ( ZOOM IN )");
}

TEST_F(Frame, HoverPicksTheNearestEntityUnlessAMultiSelectionExists) {
    TarnwickEntity* near = oscillator_at(100, 100);
    oscillator_at(300, 100);
    // Five units from the first oscillator and 195 from the second.
    mouse_over(105, 100);
    editor_draw();
    EXPECT_EQ(selected_entity, near);
    EXPECT_EQ(hud_selection_text,
              near->display_name() + "[" + ostrel::formatNumber(static_cast<int>(near->id), 3) + "] (100,100)");
    // The mouse has not moved, so the multi selection alone is what stops hovering from selecting.
    multi_selection.push_back(near);
    editor_draw();
    EXPECT_EQ(selected_entity, nullptr);
    EXPECT_EQ(hud_selection_text, "1 ENTITY");
}

TEST_F(Frame, OscCommandsFindEntitiesInEveryRoomAndMuteHandlesTheirTransporter) {
    TarnwickOSC osc;
    osc_input = &osc;
    auto* path = new TarnwickTransporterPath(48000.0f);
    TarnwickHandle* handle = path->add_point(0, 10, 10);
    path->add_point(1, 50, 10);
    top_room.transporters.push_back(path);
    TarnwickEntity* tone = oscillator_at(500, 500);

    OscCommand mute;
    mute.kind = OscCommand::mute;
    mute.entity_id = handle->id;
    mute.value = true;
    mute.address = "/tarnwick/entity/" + std::to_string(handle->id) + "/mute";
    osc.queue_command(mute);
    // The command is a copy with another entity_id and the same address. The tone is muted below,
    // so the id chooses the target, not the address text.
    mute.entity_id = tone->id;
    osc.queue_command(mute);
    OscCommand missing = mute;
    missing.entity_id = 999;
    missing.address = "/tarnwick/entity/999/mute";
    osc.queue_command(missing);
    OscCommand play;
    play.kind = OscCommand::play;
    play.value = false;
    osc.queue_command(play);

    // A single frame works through the whole queue. The unknown id costs one warning and does not
    // stop the play command queued after it.
    editor_draw();
    // The id was that of a handle, but the mute lands on the path that owns it.
    EXPECT_TRUE(path->muted);
    EXPECT_TRUE(static_cast<TarnwickGenerator*>(tone)->mute);
    EXPECT_FALSE(play_transport);
    EXPECT_GT(osc_activity_until, 0);
    EXPECT_EQ(log.warnings(), (std::vector<std::string>{"OSC: no entity 999 ( /tarnwick/entity/999/mute )"}));
}

TEST_F(Frame, DraggingAMultiSelectionMovesEveryUncarriedEntityByTheMouseStep) {
    global_settings().snap = true;
    global_settings().grid = 32.0f;
    TarnwickEntity* a = oscillator_at(0, 0);
    TarnwickEntity* b = oscillator_at(64, 0);
    multi_selection = {a, b};
    mouse_over(0, 0);
    press('d');
    // The first frame after the key press starts the drag at the origin. Without it, the next
    // frame would have no earlier mouse position to step from.
    editor_draw();
    mouse_over(32, 0);
    editor_draw();
    // Both move by the same 32 units: 0 to 32 and 64 to 96.
    EXPECT_EQ(a->get_position()[0], 32.0f);
    EXPECT_EQ(b->get_position()[0], 96.0f);
    EXPECT_EQ(held_action_label, "DRAG");
    release('d');
    // The release takes effect in the next frame, which logs the end of the drag and clears
    // drag_active.
    editor_draw();
    EXPECT_TRUE(console_has("DRAG operation finished"));
    EXPECT_FALSE(drag_active);
}

TEST_F(Frame, AReleasedRectangleSelectsWhatLiesInside) {
    TarnwickEntity* inside = oscillator_at(10, 10);
    oscillator_at(200, 200);
    rect_select_active = true;
    rect_select_start[0] = rect_select_start[1] = 0;
    mouse_over(50, 50);
    // The rectangle is still active while no key is held, which the frame takes as its release. It
    // spans (0, 0) to (50, 50), so the point at (200, 200) stays out.
    ostrel::isKeyPressed = false;
    editor_draw();
    EXPECT_EQ(multi_selection, (std::vector<TarnwickEntity*>{inside}));
    EXPECT_TRUE(console_has("SELECT 1 entities"));
    EXPECT_FALSE(rect_select_active);
}

// The scene buffer is the window times the density: it must stay within what a renderer holds.
TEST(SceneDensity, KeepsTheSceneBufferWithinTheLargestSide) {
    // This test does not use the Frame fixture, so it has to put the window size back itself.
    const float saved_width = ostrel::width, saved_height = ostrel::height;
    // At density 8, a width of 1920 would need 15360 pixels, so it falls to 4 and 7680. 640 keeps
    // 8 with 5120 pixels. A side of 8192 allows only 1, since 2 would need 16384.
    const struct {
        float width, height;
        int32_t asked, density;
    } cases[] = {
        {1920, 1080, 2, 2}, {1920, 1080, 8, 4}, {640, 360, 8, 8}, {8192, 8192, 8, 1}, {8192, 100, 1, 1},
    };
    for (const auto& c : cases) {
        ostrel::width = c.width;
        ostrel::height = c.height;
        scene_density = c.asked;
        EXPECT_EQ(scene_canvas_density(), c.density) << c.width << "x" << c.height << " at " << c.asked;
    }
    scene_density = 0;
    ostrel::width = saved_width;
    ostrel::height = saved_height;
}

// Keeps the text lines a panel draws, in order.
struct TextRecorder : ostrel::PGraphics {
    TextRecorder() : ostrel::PGraphics(true) {}
    std::vector<std::string> lines;
    // The string is copied, so the recorded lines do not depend on the caller's buffer. The
    // position is dropped.
    void text(const char* s, float, float, float) override { lines.emplace_back(s); }
};

std::vector<std::string> drawn_hud_rows() {
    TextRecorder g;
    // Both HUD styles are drawn into one list, so a row reported as missing is missing from both.
    for (const bool boxed : {true, false}) {
        hud_boxed = boxed;
        draw_hud(&g, 10, 32);
    }
    hud_boxed = false;
    return g.lines;
}

bool has_row_starting(const std::vector<std::string>& rows, const std::string& start) {
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    return std::any_of(rows.begin(), rows.end(), [&](const std::string& r) { return r.rfind(start, 0) == 0; });
}

TEST_F(Frame, TheHudShowsAnOscRowOnlyForAReceiverThatListens) {
    // A port already taken on 127.0.0.1 makes the receiver fail to open.
    const int taken = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(taken, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port was left at 0, so the system picks a free one and getsockname reads it back. That
    // avoids a fixed number that might be in use.
    ASSERT_EQ(bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    getsockname(taken, reinterpret_cast<sockaddr*>(&address), &length);
    const int port = ntohs(address.sin_port);

    const AppState saved = app_state;
    app_state.osc = true;
    app_state.osc_host = "127.0.0.1";
    app_state.osc_port = port;
    start_midi_and_osc();
    EXPECT_EQ(osc_input, nullptr);
    std::vector<std::string> rows = drawn_hud_rows();
    // This row shows that the HUD was really drawn, so the missing OSC row below is not just an
    // empty list.
    EXPECT_TRUE(has_row_starting(rows, "PLAY     ON"));
    EXPECT_FALSE(has_row_starting(rows, "OSC"));

    // With the socket closed the port is free, and the same settings now open the receiver.
    close(taken);
    start_midi_and_osc();
    EXPECT_EQ(osc_input, &tarnwick_osc);
    rows = drawn_hud_rows();
    EXPECT_TRUE(has_row_starting(rows, "OSC      127.0.0.1:" + std::to_string(port)));
    // tarnwick_osc outlives the test, so it is stopped here to release the port.
    tarnwick_osc.stop();
    app_state = saved;
}

TEST_F(Frame, QuitAfterFramesAsksToExitWithItsMessage) {
    quit_after_frames = 3;
    ostrel::frameCount = 3;
    editor_draw();
    EXPECT_TRUE(console_has("rendered 3 frames, quitting ( `--quit-after-frames` )"));
    // Left at 3, this global could make a later test's frame ask to quit.
    quit_after_frames = 0;
    ostrel::frameCount = 0;
}

}  // namespace
