/*
 * Checks how a room holds its entities and how its view is saved and loaded. Entities live in one
 * list per kind as raw pointers that the room owns: collecting reads the lists in a fixed order,
 * moving hands ownership to another room, and clearing or destroying deletes. FilledRoom supplies
 * a room with one entity of each kind and a shared counter that shows when they are deleted. The
 * view tests send pan, scale and play through JSON, including missing and unusable values.
 */
#include "app/model/TarnwickRoom.h"

#include <gtest/gtest.h>

#include "app/model/test_entities.h"
#include "documents/JSONObject.h"
#include "documents/json_parser.h"
#include "support/log_capture.h"

namespace {

// A room with one entity in each list. The plain pointers are for the tests to compare with; the
// room is the owner, so they dangle once it has been cleared.
struct FilledRoom {
    TarnwickRoom room;
    int deleted = 0;
    TestGenerator* generator = new TestGenerator;
    TestListener* listener = new TestListener;
    TestTransporter* transporter = new TestTransporter;
    TestComment* comment = new TestComment;
    TestManipulator* manipulator = new TestManipulator;

    FilledRoom() {
        // The member initialisers have already created the entities here, so all() is usable
        // before the room's lists are filled.
        for (TarnwickEntity* e : all()) track(e);
        room.generators.push_back(generator);
        room.listeners.push_back(listener);
        room.transporters.push_back(transporter);
        room.comments.push_back(comment);
        room.manipulators.push_back(manipulator);
    }
    // The order matters: it is the one collect_entities must produce, with the manipulator ahead
    // of the comment.
    std::vector<TarnwickEntity*> all() { return {generator, listener, transporter, manipulator, comment}; }
    void track(TarnwickEntity* e) {
        // Each test type has its own deleted_count field, so the entity must be cast to its
        // concrete type to reach it.
        if (auto* g = dynamic_cast<TestGenerator*>(e)) g->deleted_count = &deleted;
        if (auto* l = dynamic_cast<TestListener*>(e)) l->deleted_count = &deleted;
        if (auto* t = dynamic_cast<TestTransporter*>(e)) t->deleted_count = &deleted;
        if (auto* c = dynamic_cast<TestComment*>(e)) c->deleted_count = &deleted;
        if (auto* m = dynamic_cast<TestManipulator*>(e)) m->deleted_count = &deleted;
    }
};

TEST(Room, CollectsInKindOrderWithManipulatorsBeforeComments) {
    FilledRoom f;
    // The empty slot must not show up in the result, or the comparison with all() would fail.
    f.room.generators.push_back(nullptr);
    std::vector<TarnwickEntity*> out;
    f.room.collect_entities(out);
    EXPECT_EQ(out, f.all());
}

TEST(Room, RecursiveCollectionPutsHandlesAfterTheirOwner) {
    FilledRoom f;
    TestListener handle_a, handle_b;
    // The handles are on the stack, so nothing may delete them through children.
    f.transporter->children = {&handle_a, &handle_b};
    std::vector<TarnwickEntity*> out;
    f.room.collect_entities_recursive(out);
    std::vector<TarnwickEntity*> expected = {f.generator, f.listener,    f.transporter, &handle_a,
                                             &handle_b,   f.manipulator, f.comment};
    EXPECT_EQ(out, expected);
}

TEST(Room, MovesEntitiesToTheSameListOfAnotherRoom) {
    FilledRoom f;
    // Declared after f and so destroyed first: the moved entities still find f.deleted alive when
    // this room deletes them.
    TarnwickRoom other;
    auto* second = new TestGenerator;
    f.room.generators.push_back(second);
    EXPECT_TRUE(f.room.move_entity_to(f.generator, other));
    EXPECT_EQ(f.room.generators, (std::vector<TarnwickGenerator*>{second}));
    EXPECT_EQ(other.generators, (std::vector<TarnwickGenerator*>{f.generator}));
    EXPECT_TRUE(f.room.move_entity_to(f.comment, other));
    EXPECT_TRUE(f.room.comments.empty());
    EXPECT_EQ(other.comments.size(), 1u);

    // Refused moves: to the same room, of null, and of an entity that is in none of this room's
    // lists. They return false and must leave the lists as they were, since an entity listed twice
    // would be deleted twice.
    EXPECT_FALSE(f.room.move_entity_to(f.listener, f.room));
    EXPECT_FALSE(f.room.move_entity_to(nullptr, other));
    EXPECT_FALSE(f.room.move_entity_to(f.generator, other));  // no longer here
    EXPECT_EQ(f.room.listeners.size(), 1u);
    EXPECT_EQ(other.generators.size(), 1u);
}

TEST(Room, ClearDeletesEverythingButKeepsViewAndOutputs) {
    FilledRoom f;
    f.room.view.scale = 2.0f;
    f.room.last_left = 0.25f;
    f.room.clear();
    // One deletion for each of the five lists. Collecting afterwards shows that the pointers are
    // gone too, not just the objects.
    EXPECT_EQ(f.deleted, 5);
    std::vector<TarnwickEntity*> out;
    f.room.collect_entities(out);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(f.room.view.scale, 2.0f);
    EXPECT_EQ(f.room.last_left, 0.25f);
}

TEST(Room, DestructorDeletesEntities) {
    // Outside the inner scope, so that it can still be read after the room is destroyed.
    int deleted = 0;
    {
        TarnwickRoom room;
        auto* g = new TestGenerator;
        g->deleted_count = &deleted;
        room.generators.push_back(g);
        room.generators.push_back(nullptr);
    }
    EXPECT_EQ(deleted, 1);
}

TEST(Room, SwapExchangesListsAndViewButNotOutputs) {
    FilledRoom f;
    TarnwickRoom other;
    other.view.pan[0] = 5.0f;
    other.last_right = 0.5f;
    f.room.last_right = -0.5f;
    f.room.swap(other);
    // The entities change rooms together with the view, but last_right stays with the room it was
    // set on.
    EXPECT_EQ(other.generators.size(), 1u);
    EXPECT_TRUE(f.room.generators.empty());
    EXPECT_EQ(f.room.view.pan[0], 5.0f);
    EXPECT_EQ(other.view.pan[0], 0.0f);
    EXPECT_EQ(f.room.last_right, -0.5f);
    EXPECT_EQ(other.last_right, 0.5f);
}

TEST(RoomView, JsonFormWithAndWithoutPlay) {
    TarnwickRoomView view;
    view.pan[0] = 10.0f;
    view.pan[1] = -3.0f;
    view.pan[2] = 7.0f;
    view.scale = 2.0f;
    view.play = false;
    ostrel::JSONObject with, without;
    view.to_json(with, true);
    view.to_json(without, false);
    // The third pan value, 7, is not written, which is why it loads back as 0 below.
    EXPECT_EQ(with.format(-1), R"({"pan":{"x":10.0,"y":-3.0},"play":false,"scale":2.0})");
    EXPECT_FALSE(without.hasKey("play"));

    TarnwickRoomView loaded;
    loaded.from_json(with);
    EXPECT_EQ(loaded.pan[0], 10.0f);
    EXPECT_EQ(loaded.pan[1], -3.0f);
    EXPECT_EQ(loaded.pan[2], 0.0f);
    EXPECT_FALSE(loaded.play);
}

TEST(RoomView, LoadingResetsAndClampsScale) {
    struct Case {
        const char* json;
        float x, y, scale;
        bool play;
        size_t warnings;
    };
    // Missing keys give the defaults: pan 0, scale 1, play true. A scale of 0.05 or -2 is raised
    // to 0.1 without a warning, while 1e99 does not fit a float and falls back to 1. A pan without
    // x costs one warning but keeps its y.
    const Case cases[] = {
        {R"({"scale": 0.05})", 0, 0, 0.1f, true, 0},
        {R"({})", 0, 0, 1.0f, true, 0},
        {R"({"pan": {"y": 4}, "play": false})", 0, 4, 1.0f, false, 1},
        {R"({"pan": 3, "scale": 1e99})", 0, 0, 1.0f, true, 1},
        {R"({"scale": -2})", 0, 0, 0.1f, true, 0},
    };
    for (const Case& c : cases) {
        TarnwickRoomView view;
        // Values that differ from the defaults, so that a field from_json failed to reset would
        // show.
        view.pan[0] = 99.0f;
        view.scale = 5.0f;
        view.play = false;
        // A new capture for each case, so the count starts from zero; it must exist before
        // from_json runs.
        LogCapture log;
        view.from_json(*ostrel::json_parser(c.json).parse_root_object());
        EXPECT_EQ(view.pan[0], c.x) << c.json;
        EXPECT_EQ(view.pan[1], c.y) << c.json;
        EXPECT_FLOAT_EQ(view.scale, c.scale) << c.json;
        EXPECT_EQ(view.play, c.play) << c.json;
        EXPECT_EQ(log.warnings().size(), c.warnings) << c.json;
    }
}

}  // namespace
