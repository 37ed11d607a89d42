#include "app/shell/offline_render.h"

#include <cstdlib>

#include "runtime/logging.h"

void run_offline_render() {
    ostrel::error("the offline render is not available in this build");
    std::exit(1);
}
