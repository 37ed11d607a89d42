#pragma once
// Fonts of the data folder as PFont objects. The caller owns and deletes what these return.

#include <string>

namespace ostrel {

class PFont;

// A "file:///" URL is read as it is; any other name is looked up in the data folder only (an
// absolute path is read unchanged). Null, after an error, when no bytes could be read; a file
// that is not a font still gives a font, which measures 0 and draws nothing.
PFont* loadFont(const std::string& path, float size, const std::string& charset);
// The default character set.
PFont* loadFont(const std::string& path, float size);

}  // namespace ostrel
