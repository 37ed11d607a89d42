// The instrument's sketch callbacks. For now it only introduces itself.
#include "ostrel.h"

void setup() {
    ostrel::console("Tarnwick ", OSTREL_VERSION);
    ostrel::exit();
}
