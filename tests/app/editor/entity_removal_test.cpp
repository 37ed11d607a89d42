/*
 * Removing an entity from one of a room's lists must also clear the editor globals that point at
 * it and the passenger lists that carry it. Each test fills top_room and those globals directly,
 * calls remove_entity_from_list with one list and one entity, then reads both back. The returned
 * bool says whether the list gave something up, and entities that were not removed must keep their
 * references.
 */
#include "app/editor/entity_removal.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/model/TarnwickCommentBox.h"
#include "app/model/TarnwickGeneratorOscillator.h"
#include "app/model/TarnwickListener.h"
#include "app/model/TarnwickTransporterAB.h"
#include "app/model/TarnwickTransporterCircle.h"
#include "app/model/TarnwickTransporterPath.h"
#include "editor_fixture.h"

namespace {

using EntityRemovalTest = EditorStateTest;

TEST_F(EntityRemovalTest, RemovingAHandleRemovesItsTransporterAndEveryReferenceToThem) {
    auto* ab = new TarnwickTransporterAB(48000.0f);
    auto* circle = new TarnwickTransporterCircle(48000.0f);
    auto* oscillator = new TarnwickGeneratorOscillator(48000.0f);
    top_room.transporters = {circle, ab};
    top_room.generators = {oscillator};
    std::vector<TarnwickEntity*> handles;
    ab->collect_children(handles);
    // Both handles are needed below: one is passed to the removal, the other must disappear
    // without being named.
    ASSERT_EQ(handles.size(), 2u);
    ASSERT_TRUE(circle->add_passenger(ab));
    ASSERT_TRUE(circle->add_passenger(oscillator));
    selected_entity = handles[0];
    edited_entity = ab;
    placing_copy = handles[1];
    // Entries that must go and entries that must stay are mixed, so emptying the whole selection
    // would fail as surely as leaving a handle behind.
    multi_selection = {oscillator, handles[1], circle, ab};
    exploded_stack = {handles[0], oscillator};

    // A handle is not itself an element of the transporters list, so the call has to find the
    // transporter that owns it. Passing handles[1] therefore takes out ab, and with it handles[0],
    // which was the selected entity.
    EXPECT_TRUE(remove_entity_from_list(top_room.transporters, handles[1]));
    EXPECT_EQ(top_room.transporters, std::vector<TarnwickTransporter*>{circle});
    EXPECT_EQ(selected_entity, nullptr);
    EXPECT_EQ(edited_entity, nullptr);
    EXPECT_EQ(placing_copy, nullptr);
    EXPECT_EQ(multi_selection, (std::vector<TarnwickEntity*>{oscillator, circle}));
    EXPECT_EQ(exploded_stack, std::vector<TarnwickEntity*>{oscillator});
    EXPECT_EQ(circle->passengers, std::vector<TarnwickEntity*>{oscillator});
}

TEST_F(EntityRemovalTest, CarriedEntityLeavesEveryTransporterOfTheRoom) {
    auto* first = new TarnwickTransporterCircle(48000.0f);
    auto* second = new TarnwickTransporterCircle(48000.0f);
    auto* listener = new TarnwickListener;
    auto* other = new TarnwickGeneratorOscillator(48000.0f);
    top_room.transporters = {first, second};
    top_room.listeners = {listener};
    top_room.generators = {other};
    // The listener is entered twice on purpose: erasing just the first match would leave {other,
    // listener}.
    first->passengers = {listener, other, listener};
    second->passengers = {other, listener};
    selected_entity = other;

    EXPECT_TRUE(remove_entity_from_list(top_room.listeners, listener));
    EXPECT_TRUE(top_room.listeners.empty());
    EXPECT_EQ(first->passengers, std::vector<TarnwickEntity*>{other});
    EXPECT_EQ(second->passengers, std::vector<TarnwickEntity*>{other});
    EXPECT_EQ(selected_entity, other);
}

TEST_F(EntityRemovalTest, OnlyTheGivenListIsSearched) {
    auto* oscillator = new TarnwickGeneratorOscillator(48000.0f);
    auto* comment = new TarnwickCommentBox;
    top_room.generators = {oscillator};
    top_room.comments = {comment};
    selected_entity = oscillator;
    multi_selection = {comment, oscillator};

    // The oscillator exists in generators, but the search covers the passed list alone, so the
    // result is false. A null entity and an entity of another kind also give false, and no
    // selection changes.
    EXPECT_FALSE(remove_entity_from_list(top_room.listeners, oscillator));
    EXPECT_FALSE(remove_entity_from_list(top_room.generators, nullptr));
    EXPECT_FALSE(remove_entity_from_list(top_room.comments, oscillator));
    EXPECT_EQ(top_room.generators.size(), 1u);
    EXPECT_EQ(selected_entity, oscillator);
    EXPECT_EQ(multi_selection.size(), 2u);

    EXPECT_TRUE(remove_entity_from_list(top_room.comments, comment));
    EXPECT_EQ(multi_selection, std::vector<TarnwickEntity*>{oscillator});
    EXPECT_EQ(selected_entity, oscillator);
}

TEST_F(EntityRemovalTest, PathInCreationIsForgotten) {
    auto* path = new TarnwickTransporterPath(48000.0f);
    path->add_point(0, 10.0f, 10.0f);
    top_room.transporters = {path};
    path_in_creation = path;
    // A point of the path is selected rather than the path, so the selection has to be cleared
    // through the path's children.
    selected_entity = path->points[0];
    EXPECT_TRUE(remove_entity_from_list(top_room.transporters, path));
    EXPECT_EQ(path_in_creation, nullptr);
    EXPECT_EQ(selected_entity, nullptr);
    EXPECT_TRUE(top_room.transporters.empty());
}

TEST_F(EntityRemovalTest, OtherEntriesKeepTheirOrder) {
    auto* a = new TarnwickGeneratorOscillator(48000.0f);
    auto* b = new TarnwickGeneratorOscillator(48000.0f);
    auto* c = new TarnwickGeneratorOscillator(48000.0f);
    top_room.generators = {a, b, c};
    EXPECT_TRUE(remove_entity_from_list(top_room.generators, b));
    // Vector equality compares position by position, so {c, a} would fail.
    EXPECT_EQ(top_room.generators, (std::vector<TarnwickGenerator*>{a, c}));
}

}  // namespace
