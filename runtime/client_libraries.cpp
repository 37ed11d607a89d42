/*
 * Keeps one list of listener pointers and passes each hook of a subsystem record on to them in the
 * order they were added. create_libraries_subsystem fills a record with the functions of the
 * unnamed namespace. The public register and unregister calls reach the list through the global
 * subsystem_libraries record, so they work only once that record is set.
 */
#include "runtime/client_libraries.h"

#include <algorithm>
#include <vector>

#include "runtime/logging.h"

namespace ostrel {

namespace {
// Not owned; kept across shutdown.
std::vector<LibraryListener*> listeners;

// Takes the list's bounds once, as a walk must not see listeners added during it.
template <typename Op>
void forward(Op op) {
    const size_t count = listeners.size();
    // The live size is checked as well, because a listener may remove entries during its call:
    // with three listeners and one removed, the walk ends at index 2 instead of reading past the
    // end.
    for (size_t i = 0; i < count && i < listeners.size(); ++i) {
        if (listeners[i] != nullptr) op(*listeners[i]);
    }
}

// The values follow the member order of SubsystemFlags, so reordering that struct changes which
// flag is set here.
void set_flags(SubsystemFlags& flags) { flags = SubsystemFlags{false, false, true, false, false}; }
void setup_pre() {
    forward([](LibraryListener& l) { l.setup_pre(); });
}
void setup_post() {
    forward([](LibraryListener& l) { l.setup_post(); });
}
void update_loop() {
    forward([](LibraryListener& l) { l.update_loop(); });
}
void draw_pre() {
    forward([](LibraryListener& l) { l.draw_pre(); });
}
void draw_post() {
    forward([](LibraryListener& l) { l.draw_post(); });
}
void shutdown() {
    forward([](LibraryListener& l) { l.shutdown(); });
}
void event(const FrameworkEvent* e) {
    forward([e](LibraryListener& l) { l.event(e); });
}
void event_in_update_loop(FrameworkEvent* e) {
    forward([e](LibraryListener& l) { l.event_in_update_loop(e); });
}
const char* name() { return "Client Libraries"; }

// A listener added twice is stored twice and gets each call twice.
void add_listener(LibraryListener* listener) {
    if (listener != nullptr) listeners.push_back(listener);
}

// Erases the first match only and keeps the order of the rest; an unknown pointer changes nothing.
void remove_listener(LibraryListener* listener) {
    if (listener == nullptr) return;
    auto found = std::find(listeners.begin(), listeners.end(), listener);
    if (found != listeners.end()) listeners.erase(found);
}

// A registration made before the record exists is dropped with a warning, not kept for later.
bool libraries_available() {
    if (subsystem_libraries != nullptr) return true;
    warning("no library subsystem available (yet). make sure to NOT call this function in 'settings()'");
    return false;
}
}  // namespace

SubsystemLibraries* create_libraries_subsystem() {
    auto* s = new SubsystemLibraries();
    s->set_flags = set_flags;
    s->setup_pre = setup_pre;
    s->setup_post = setup_post;
    s->update_loop = update_loop;
    s->draw_pre = draw_pre;
    s->draw_post = draw_post;
    s->shutdown = shutdown;
    s->event = event;
    s->event_in_update_loop = event_in_update_loop;
    s->name = name;
    s->register_listener = add_listener;
    s->unregister_listener = remove_listener;
    return s;
}

void register_library_listener(LibraryListener* listener) {
    if (!libraries_available()) return;
    if (subsystem_libraries->register_listener != nullptr) subsystem_libraries->register_listener(listener);
}

void unregister_library_listener(LibraryListener* listener) {
    if (!libraries_available()) return;
    if (subsystem_libraries->unregister_listener != nullptr) subsystem_libraries->unregister_listener(listener);
}

}  // namespace ostrel
