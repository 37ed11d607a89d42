/*
 * Exercises how the libraries subsystem passes each moment of the program on to registered
 * listeners. The tests call the record's hooks by hand, and two listeners append what they hear to
 * one shared list, whose order is then compared. Registering and unregistering go through the
 * global subsystem_libraries, so the fixture installs a new record there before each test and
 * removes it afterwards.
 */
#include "runtime/client_libraries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/logging.h"

using namespace ostrel;

namespace {

// Shared by both recorders, so the list also shows how the calls to A and B interleave.
std::vector<std::string> calls;

struct Recorder : LibraryListener {
    explicit Recorder(std::string n) : name(std::move(n)) {}
    void setup_pre() override { calls.push_back(name + ".setup_pre"); }
    void setup_post() override { calls.push_back(name + ".setup_post"); }
    void update_loop() override { calls.push_back(name + ".update_loop"); }
    void draw_pre() override { calls.push_back(name + ".draw_pre"); }
    void draw_post() override { calls.push_back(name + ".draw_post"); }
    void event(const FrameworkEvent* e) override { calls.push_back(name + ".event " + kind(e)); }
    void event_in_update_loop(FrameworkEvent* e) override { calls.push_back(name + ".queued " + kind(e)); }
    void shutdown() override { calls.push_back(name + ".shutdown"); }
    static std::string kind(const FrameworkEvent* e) { return std::to_string(static_cast<int>(e->kind)); }
    std::string name;
};

class ClientLibraries : public ::testing::Test {
  protected:
    void SetUp() override {
        calls.clear();
        record = create_libraries_subsystem();
        subsystem_libraries = record;
    }
    // Listeners are removed while the global still points at the record, since without it
    // unregistering only warns. A is removed twice because one test leaves it registered more than
    // once along the way; a removal that finds nothing has no effect.
    void TearDown() override {
        unregister_library_listener(&a);
        unregister_library_listener(&a);
        unregister_library_listener(&b);
        subsystem_libraries = nullptr;
        delete record;
    }
    // The expected list in the order test follows this exact sequence, so the two have to change
    // together.
    void every_moment() {
        FrameworkEvent e{};
        e.kind = EventKind::KEY_UP;
        record->setup_pre();
        record->draw_pre();
        record->draw_post();
        record->setup_post();
        record->update_loop();
        record->event(&e);
        record->event_in_update_loop(&e);
        record->shutdown();
    }
    SubsystemLibraries* record = nullptr;
    Recorder a{"A"};
    Recorder b{"B"};
};

TEST_F(ClientLibraries, TheRecord) {
    EXPECT_STREQ(record->name(), "Client Libraries");
    EXPECT_EQ(record->init, nullptr);
    EXPECT_EQ(record->hint, nullptr);
    // Starting from mixed values shows that set_flags also turns flags off instead of only adding
    // the one it needs.
    SubsystemFlags flags{true, true, false, true, true};
    record->set_flags(flags);
    EXPECT_TRUE(flags.events);
    EXPECT_FALSE(flags.video || flags.audio || flags.gamepad || flags.camera);
}

TEST_F(ClientLibraries, ListenersHearEveryMomentInRegistrationOrder) {
    every_moment();  // nobody registered: nothing happens
    EXPECT_TRUE(calls.empty());
    register_library_listener(&a);
    // A null listener is dropped: the calls below reach A and B only.
    register_library_listener(nullptr);
    register_library_listener(&b);
    every_moment();
    const std::vector<std::string> expected = {
        "A.setup_pre",  "B.setup_pre",  "A.draw_pre",    "B.draw_pre",    "A.draw_post", "B.draw_post",
        "A.setup_post", "B.setup_post", "A.update_loop", "B.update_loop", "A.event 10",  "B.event 10",
        "A.queued 10",  "B.queued 10",  "A.shutdown",    "B.shutdown",
    };
    EXPECT_EQ(calls, expected);
}

TEST_F(ClientLibraries, TwiceRegisteredNeedsTwoRemovals) {
    register_library_listener(&a);
    register_library_listener(&b);
    register_library_listener(&a);
    // The list A, B, A becomes B, A, so B is now heard first. Removing the last entry instead
    // would have left A, B.
    unregister_library_listener(&a);  // removes the first A only
    record->draw_pre();
    EXPECT_EQ(calls, (std::vector<std::string>{"B.draw_pre", "A.draw_pre"}));
    unregister_library_listener(&a);
    unregister_library_listener(&a);  // not registered any more: nothing
    calls.clear();
    record->draw_pre();
    EXPECT_EQ(calls, (std::vector<std::string>{"B.draw_pre"}));
}

TEST_F(ClientLibraries, WithoutTheRecordRegisteringWarnsAndChangesNothing) {
    std::vector<std::string> warnings;
    log_header_enabled.warning = false;
    // The hook captures a local vector by reference, so it has to be taken out before the test
    // returns.
    set_warning_log_hook([&](const std::string& line) { warnings.push_back(line); });
    subsystem_libraries = nullptr;
    register_library_listener(&a);
    unregister_library_listener(&a);
    set_warning_log_hook(nullptr);
    log_header_enabled.warning = true;
    // Put back for the check below and for TearDown. The silent draw_pre then shows that the
    // refused registration was not kept for later.
    subsystem_libraries = record;
    record->draw_pre();
    EXPECT_TRUE(calls.empty());
    const std::string message =
        "no library subsystem available (yet). make sure to NOT call this function in 'settings()'";
    EXPECT_EQ(warnings, (std::vector<std::string>{message, message}));
}

}  // namespace
