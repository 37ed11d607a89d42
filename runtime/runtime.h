#pragma once
// Application runtime: logging, entry, loop, subsystem records and events.
#include "runtime/logging.h"
