// The order of the framework's moments: records of the sketch's own come first in the registry,
// listeners hear the moments after setup, shutdown runs in reverse order, and settings freeze.
#include "ostrel.h"

namespace {

// Registration takes the addresses of these records and their shutdown hooks run at the very end,
// so they live at file scope and not inside settings().
ostrel::Subsystem first_record;
ostrel::Subsystem unnamed_record;

// update_loop and the event hooks stay silent: how often they run depends on timing and input, so
// lines from them would differ from run to run.
struct Listener : ostrel::LibraryListener {
    void setup_pre() override { ostrel::console("listener setup_pre"); }
    void setup_post() override { ostrel::console("listener setup_post"); }
    void update_loop() override {}
    void draw_pre() override { ostrel::console("listener draw_pre"); }
    void draw_post() override { ostrel::console("listener draw_post"); }
    void event(const ostrel::FrameworkEvent*) override {}
    void event_in_update_loop(ostrel::FrameworkEvent*) override {}
    void shutdown() override { ostrel::console("listener shutdown"); }
} listener;

}  // namespace

void settings() {
    ostrel::verbose_startup = false;
    first_record.name = [] { return "First"; };
    first_record.init = [] {
        ostrel::console("first init");
        return false;
    };
    first_record.setup_pre = [] { ostrel::console("first setup_pre"); };
    first_record.setup_post = [] { ostrel::console("first setup_post"); };
    first_record.draw_pre = [] { ostrel::console("first draw_pre"); };
    first_record.draw_post = [] { ostrel::console("first draw_post"); };
    first_record.shutdown = [] { ostrel::console("first shutdown"); };
    // Only shutdown is assigned on this record, so its name and its other hooks keep their
    // defaults.
    unnamed_record.shutdown = [] { ostrel::console("unnamed shutdown"); };
    ostrel::register_subsystem(&first_record);
    ostrel::register_subsystem(&unnamed_record);
    ostrel::register_library_listener(&listener);  // too early: warns
}

void setup() {
    // The ids are held as int8_t, which a C++ stream prints as a character, hence the casts to
    // int.
    ostrel::console("setup: ids ", int(first_record.id), " ", int(unnamed_record.id), " ",
                    int(ostrel::subsystem_libraries->id), " ", int(ostrel::subsystem_hid_events->id));
    // The settings are frozen by now, so this call draws a warning and changes nothing.
    ostrel::config.fullscreen(true);
    // This is the registration that counts. It happens while setup() is already running, so
    // setup_pre has passed.
    ostrel::register_library_listener(&listener);
}

void update() { ostrel::console("update"); }

void draw() {
    ostrel::console("draw");
    if (ostrel::frameCount == 1) ostrel::exit();
}

void postDraw() { ostrel::console("postDraw"); }

void shutdown() {
    ostrel::console("shutdown, registry size ", ostrel::subsystems.size(), ", frameCount ", ostrel::frameCount);
}
