#pragma once
// The "Client Libraries" record forwards every moment of the main loop to registered listeners.

#include "runtime/LibraryListener.h"
#include "runtime/Subsystem.h"

namespace ostrel {

SubsystemLibraries* create_libraries_subsystem();
void register_library_listener(LibraryListener* listener);
void unregister_library_listener(LibraryListener* listener);

}  // namespace ostrel
