#pragma once
// Converting SDL events, handling them at once, and queueing them for the next main-loop step.

#include <vector>

#include "runtime/FrameworkEvent.h"

namespace ostrel {

FrameworkEvent event_from_sdl(const SDL_Event& event);
void AppEvent(const FrameworkEvent& event);

// The event glue of the program's entry: the sketch's raw hook, the conversion and `AppEvent`.
void handle_sdl_event(const SDL_Event& event);

// Hands every queued event to every record's `event_in_update_loop` hook, record by record,
// then empties the queue. Events may arrive off the main thread, so the queue is guarded; the
// hooks run outside the guard.
void deliver_queued_events();
size_t queued_event_count();

// The loop flags that events change; guarded by the same mutex as the queue.
bool is_paused();
void set_paused(bool paused);
bool ignore_next_quit();
void set_ignore_next_quit(bool ignore);

}  // namespace ostrel
