#include "ostrel.h"

int main() {
    ostrel::console("Tarnwick ", OSTREL_VERSION);
    return 0;
}
