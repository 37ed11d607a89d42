#include "util/random.h"

namespace ostrel {

int32_t random_mode = RANDOM_LCG;

}  // namespace ostrel
