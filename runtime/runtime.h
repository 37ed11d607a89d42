#pragma once
// Application runtime: logging, settings, the loop, subsystem records, events, windows and
// dialogs. Start-up, event translation, frame pacing and the shared objects have their own headers.
#include "runtime/FrameworkEvent.h"
#include "runtime/LibraryListener.h"
#include "runtime/OstrelSettings.h"
#include "runtime/PWindow.h"
#include "runtime/Subsystem.h"
#include "runtime/callbacks.h"
#include "runtime/client_libraries.h"
#include "runtime/file_dialogs.h"
#include "runtime/hid_events.h"
#include "runtime/logging.h"
#include "runtime/main_loop.h"
#include "runtime/platform.h"
