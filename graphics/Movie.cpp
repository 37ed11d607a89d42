/*
 * Each construction logs one error; the path argument is ignored.
 */
#include "graphics/Movie.h"

#include "runtime/logging.h"

namespace ostrel {

Movie::Movie(const std::string&) { error("+++ Movie: video support is disabled"); }

Movie::~Movie() = default;

}  // namespace ostrel
