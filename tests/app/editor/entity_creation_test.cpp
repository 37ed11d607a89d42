/*
 * Checks how entities come into being in the current room, either by calling the creation
 * functions directly or through simulated keys and mouse positions. Each test then looks at the
 * room's lists, the console lines and the undo state that creation leaves behind. The cases cover
 * the kind made for each option, starting values, snapping to the grid, samplers with and without
 * a sample, paths built point by point, and comments.
 */
#include "app/editor/entity_creation.h"

#include "app/model/TarnwickCommentBox.h"
#include "app/model/TarnwickGeneratorOscillator.h"
#include "app/model/TarnwickGeneratorRoom.h"
#include "app/model/TarnwickGeneratorSAM.h"
#include "app/model/TarnwickGeneratorSampler.h"
#include "app/model/TarnwickListenerStereo.h"
#include "app/model/TarnwickManipulator.h"
#include "app/model/TarnwickManipulatorTrigger.h"
#include "app/model/TarnwickTransporterAB.h"
#include "app/model/TarnwickTransporterCircle.h"
#include "app/model/TarnwickTransporterPath.h"
#include "app/shell/app_globals.h"
#include "key_fixture.h"

namespace editor_test {
namespace {

using EntityCreation = EditorTest;

// True for T and for types derived from it, and false for null. A test for a base type therefore
// has to rule out the derived one itself, as the plain listener's row does.
template <typename T>
bool is(TarnwickEntity* entity) {
    return dynamic_cast<T*>(entity) != nullptr;
}

TEST_F(EntityCreation, EveryOptionMakesItsKind) {
    struct Case {
        int32_t type;
        int32_t option;
        bool (*kind)(TarnwickEntity*);
        const char* line;
    };
    // Type and option pick the entity, and option 9 of type 1 shows that a higher number still
    // gives a SAM generator. The sampler has no row because it needs a loaded sample; its own
    // tests are below.
    const Case cases[] = {
        {0, 0, [](TarnwickEntity* e) { return is<TarnwickListener>(e) && !is<TarnwickListenerStereo>(e); },
         "creating listener"},
        {0, 1, is<TarnwickListenerStereo>, "creating stereo listener"},
        {1, 0, is<TarnwickGeneratorOscillator>, "creating oscillator generator"},
        {1, 2, is<TarnwickGeneratorRoom>, "creating room"},
        {1, 3, is<TarnwickGeneratorSAM>, "creating SAM generator"},
        {1, 9, is<TarnwickGeneratorSAM>, "creating SAM generator"},
        {2, 0, is<TarnwickManipulatorPitch>, "creating pitch manipulator"},
        {2, 1, is<TarnwickManipulatorRadius>, "creating radius manipulator"},
        {2, 2, is<TarnwickManipulatorCutoff>, "creating cutoff manipulator"},
        {2, 3, is<TarnwickManipulatorVolume>, "creating volume manipulator"},
        {2, 4, is<TarnwickManipulatorTrigger>, "creating trigger manipulator"},
        {2, 5, is<TarnwickManipulatorQ>, "creating q manipulator"},
        {3, 0, is<TarnwickTransporterCircle>, "creating circle transporter"},
        {3, 1, is<TarnwickTransporterAB>, "creating AB transporter"},
    };
    for (const Case& c : cases) {
        // Room and log are emptied for each row, so exactly one entity and one console line can be
        // expected.
        top_room.clear();
        log.clear();
        create_entity(c.type, c.option);
        const std::vector<TarnwickEntity*> made = shown_entities();
        ASSERT_EQ(made.size(), 1u) << c.line;
        EXPECT_TRUE(c.kind(made[0])) << c.line;
        EXPECT_EQ(log.console(), std::vector<std::string>{c.line});
    }
    top_room.clear();
    // A type past the last known one creates nothing.
    create_entity(4, 0);
    EXPECT_TRUE(shown_entities().empty());
}

TEST_F(EntityCreation, ManipulatorsStartWithTheirAmounts) {
    create_entity(2, 2);
    create_entity(2, 5);
    // The list keeps the order of creation, so index 0 is the cutoff manipulator and index 1 the q
    // manipulator.
    ASSERT_EQ(current_room->manipulators.size(), 2u);
    EXPECT_FLOAT_EQ(current_room->manipulators[0]->max_offset, -4.0f);
    EXPECT_FLOAT_EQ(current_room->manipulators[1]->max_offset, 2.0f);
    EXPECT_FLOAT_EQ(current_room->manipulators[0]->get_radius(), 100.0f);
}

TEST_F(EntityCreation, ABHandlesKeepWholeGridCells) {
    struct Case {
        bool snap;
        float grid;
        float distance;
    };
    // The handles are 200 apart without snapping. With a grid of 32 that becomes six whole cells,
    // 6 * 32 = 192. A grid of 500 is wider than the distance, so one full cell is kept, and a grid
    // of 0 leaves the 200 unchanged.
    const Case cases[] = {{false, 32.0f, 200.0f}, {true, 32.0f, 192.0f}, {true, 500.0f, 500.0f}, {true, 0.0f, 200.0f}};
    for (const Case& c : cases) {
        top_room.clear();
        global_settings().snap = c.snap;
        global_settings().grid = c.grid;
        // Read before creation, because the transporter takes this id and its handles the next
        // two, a before b.
        const uint32_t first_id = next_entity_id;
        create('t', '2');
        ASSERT_EQ(current_room->transporters.size(), 1u);
        auto* ab = dynamic_cast<TarnwickTransporterAB*>(current_room->transporters[0]);
        ASSERT_NE(ab, nullptr);
        EXPECT_EQ(ab->handle_a.position[0], 64.0f);
        EXPECT_EQ(ab->handle_b.position[0] - ab->handle_a.position[0], c.distance) << c.grid;
        EXPECT_EQ(ab->handle_b.position[1], 96.0f);
        EXPECT_EQ(ab->id, first_id);
        EXPECT_EQ(ab->handle_a.id, first_id + 1);
        EXPECT_EQ(ab->handle_b.id, first_id + 2);
    }
}

TEST_F(EntityCreation, SamplerNeedsALoadedSample) {
    // Leaves an undo snapshot behind, whose label must still be there after the refused sampler: a
    // creation that fails must not replace the undo step.
    create('l', '1');
    const std::string previous = undo_snapshot.label;
    log.clear();
    create('g', '2');
    EXPECT_TRUE(current_room->generators.empty());
    EXPECT_EQ(log.warnings(), std::vector<std::string>{"no sample loaded: cannot create a sampler generator"});
    EXPECT_EQ(undo_snapshot.label, previous);
}

TEST_F(EntityCreation, SamplerPlaysTheGlobalSample) {
    static float data[64] = {};
    auto* sample = new ostrel::SamplerT<float>(data, 64, 48000.0f);
    sample->name = "bell.wav";
    loaded_samples.push_back(sample);
    global_settings().sample = "bell.wav";
    create('g', '2');
    // The list is emptied before the sample is deleted, and both happen before the first
    // assertion, so a failure can't leave a dangling pointer in the global list.
    loaded_samples.clear();
    delete sample;
    ASSERT_EQ(current_room->generators.size(), 1u);
    auto* sampler = dynamic_cast<TarnwickGeneratorSampler*>(current_room->generators[0]);
    ASSERT_NE(sampler, nullptr);
    EXPECT_EQ(sampler->sample_name, "bell.wav");
    EXPECT_EQ(undo_snapshot.label, "CREATE " + entity_label(sampler));
}

TEST_F(EntityCreation, PathsAreBuiltPointByPoint) {
    for (float x : {0.0f, 50.0f, 100.0f}) {
        set_mouse(x, 0.0f);
        add_path_point();
    }
    ASSERT_NE(path_in_creation, nullptr);
    TarnwickTransporterPath* path = path_in_creation;
    ASSERT_EQ(path->points.size(), 3u);
    EXPECT_EQ(path->points[1]->position[0], 50.0f);
    EXPECT_TRUE(console_has("added point 3 to path"));
    // While the path is still being built, its undo step waits in pending_snapshot.
    EXPECT_EQ(pending_snapshot.label, "CREATE " + entity_label(path));
    end_path_in_creation();
    EXPECT_TRUE(console_has("CREATE PATH finished with 3 points"));

    // Extending from the first handle of an open path puts new points in front.
    path->closed = false;
    selected_entity = path->points[0];
    press('n');
    EXPECT_EQ(path_in_creation, path);
    EXPECT_TRUE(console_has("extending path transporter at point 1"));
    set_mouse(-50.0f, 0.0f);
    add_path_point();
    set_mouse(-100.0f, 0.0f);
    add_path_point();
    // The two new points went in front one after the other, so x now runs -100, -50, 0, 50, 100.
    // The last point is from the first round and must still belong to the path after moving from
    // index 2 to 4.
    ASSERT_EQ(path->points.size(), 5u);
    EXPECT_EQ(path->points[0]->position[0], -100.0f);
    EXPECT_EQ(path->points[1]->position[0], -50.0f);
    EXPECT_EQ(path->points[4]->owner(), path);
}

// A single point makes no path, so ending the creation takes the transporter out again and leaves
// neither a pending nor an available undo step.
TEST_F(EntityCreation, OnePointPathIsRemovedAgain) {
    add_path_point();
    ASSERT_EQ(current_room->transporters.size(), 1u);
    end_path_in_creation();
    EXPECT_TRUE(current_room->transporters.empty());
    EXPECT_EQ(pending_kind, PENDING_NONE);
    EXPECT_FALSE(undo_available);
}

TEST_F(EntityCreation, AnEmptyCommentStaysAndUndoes) {
    global_settings().snap = true;
    press('?', SDL_KMOD_LSHIFT);
    ASSERT_EQ(current_room->comments.size(), 1u);
    // Return ends the editing with no text typed. The comment must survive that and become an undo
    // step, which Ctrl+Z then takes back.
    press_scancode(RETURN);
    ASSERT_EQ(current_room->comments.size(), 1u);
    EXPECT_EQ(undo_snapshot.label, "CREATE " + entity_label(current_room->comments[0]));
    press_ctrl('z');
    EXPECT_TRUE(current_room->comments.empty());
}

}  // namespace
}  // namespace editor_test
