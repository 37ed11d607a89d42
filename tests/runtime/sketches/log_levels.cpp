// Each level goes to its own stream with its own prefix; without a terminal there is no colour.
#include <string>
#include <vector>

#include "ostrel.h"

void arguments(const std::vector<std::string>& args) {
    ostrel::console("arguments: ", args.size(), " first: ", args.empty() ? "none" : args[0]);
}

void settings() { ostrel::verbose_startup = false; }

void setup() {
    ostrel::warning("'demo' :: something is off :: call ignored.");
    ostrel::error("'demo' :: failed: '", "a path", "'");
    ostrel::exit();
}
