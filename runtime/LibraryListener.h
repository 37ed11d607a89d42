#pragma once
#include "runtime/FrameworkEvent.h"

namespace ostrel {

// Add-on code that runs at the framework's moments through the "Client Libraries" record.
class LibraryListener {
  public:
    virtual ~LibraryListener() = default;
    virtual void setup_pre() = 0;
    virtual void setup_post() = 0;
    virtual void update_loop() = 0;
    virtual void draw_pre() = 0;
    virtual void draw_post() = 0;
    virtual void event(const FrameworkEvent* event) = 0;
    virtual void event_in_update_loop(FrameworkEvent* event) = 0;
    virtual void shutdown() = 0;
};

}  // namespace ostrel
