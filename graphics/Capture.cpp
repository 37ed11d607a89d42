/*
 * The constructors, reinit, start, open and list all end in one warning, guarded by a
 * function-local flag, and the last three then answer false or an empty list. The constructors
 * with arguments delegate to the default one, so size, device and rate are dropped.
 */
#include "graphics/Capture.h"

#include "runtime/logging.h"

namespace ostrel {

namespace {

// One warning per run, whichever of the constructors and stubs comes first.
void capture_warning() {
    static bool warned = false;
    if (warned) return;
    warned = true;
    warning(
        "'print_warning' :: Capture is disabled. this might be intentional.\n"
        "    camera capture is switched on when the framework is built with capture support;\n"
        "    it also needs the SDL3 backend.");
}

}  // namespace

Capture::Capture() : state(std::make_unique<State>()) { capture_warning(); }
Capture::Capture(int, int) : Capture() {}
Capture::Capture(int, int, float) : Capture() {}
Capture::Capture(int, int, const std::string&) : Capture() {}
Capture::Capture(int, int, const std::string&, float) : Capture() {}
Capture::Capture(const std::string&) : Capture() {}
Capture::Capture(const std::string&, float) : Capture() {}
Capture::~Capture() = default;

// Assigning the new state frees the old one; the warning shows only if none was given before.
void Capture::reinit() {
    state = std::make_unique<State>();
    capture_warning();
}

bool Capture::start() {
    capture_warning();
    return false;
}

bool Capture::open(const std::string&) {
    capture_warning();
    return false;
}

std::vector<std::string> Capture::list() {
    capture_warning();
    return {};
}

}  // namespace ostrel
