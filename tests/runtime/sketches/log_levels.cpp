// Each level goes to its own stream with its own prefix; without a terminal there is no colour.
#include "runtime/logging.h"

int main(int argc, char** argv) {
    ostrel::console("arguments: ", argc - 1, " first: ", argc > 1 ? argv[1] : "none");
    ostrel::warning("'demo' :: something is off :: call ignored.");
    ostrel::error("'demo' :: failed: '", "a path", "'");
    return 3;
}
