#pragma once
// Images from files and frames into files. Encoded images are PNG, JPEG, BMP or TGA, chosen by
// the file name's ending.

#include <string>

namespace ostrel {

class PImage;

// A new image owned by the caller, or null when no bytes could be read. A relative name is
// looked up in the data folder only.
PImage* loadImage(const std::string& path);

// Writes the main context's current frame, upright; nothing without a main context. False when
// nothing was written (the reason is logged, but not for a missing main context).
bool saveFrame(const std::string& path, bool logical_size);

}  // namespace ostrel
