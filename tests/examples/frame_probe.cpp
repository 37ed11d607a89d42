// Linked into an example sketch in place of nothing: after a few frames it saves the frame, loads
// the saved file back and checks the colours that the sketch's probe list names. The sketch
// itself is unchanged; it only must not define postDraw, which this file does.
//
// The probe list (OSTREL_PROBES) has one item a line, '#' starting a comment:
//   frames N                   check after the N-th frame (default 5)
//   at X Y RRGGBB              the pixel at (X, Y) has this colour
//   somewhere X Y W H RRGGBB   some pixel of the box has it (text, thin lines)
// Each channel may be off by up to 24. The frame goes to OSTREL_PROBE_FRAME.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ostrel.h"

namespace {

struct Probe {
    std::string line;
    int x = 0, y = 0, w = 1, h = 1;
    uint32_t rgb = 0;
};

int frames_before_check = 5;
std::vector<Probe> probes;
bool loaded = false;

bool close_to(uint32_t pixel, uint32_t rgb) {
    const int want[3] = {static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                         static_cast<int>(rgb & 0xFF)};
    for (int c = 0; c < 3; ++c) {
        if (std::abs(static_cast<int>((pixel >> (8 * c)) & 0xFF) - want[c]) > 24) return false;
    }
    return true;
}

std::string hex(uint32_t pixel) {
    char text[8];
    std::snprintf(text, sizeof text, "%02x%02x%02x", pixel & 0xFF, (pixel >> 8) & 0xFF, (pixel >> 16) & 0xFF);
    return text;
}

bool load_probes() {
    const char* path = std::getenv("OSTREL_PROBES");
    std::ifstream in(path != nullptr ? path : "");
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line.substr(0, line.find('#')));
        std::string kind;
        if (!(words >> kind)) continue;
        Probe p;
        p.line = line;
        std::string colour;
        if (kind == "frames") {
            words >> frames_before_check;
            continue;
        }
        if (kind == "at") {
            words >> p.x >> p.y >> colour;
        } else if (kind == "somewhere") {
            words >> p.x >> p.y >> p.w >> p.h >> colour;
        } else {
            ostrel::error("unknown probe '", line, "'");
            return false;
        }
        p.rgb = static_cast<uint32_t>(std::stoul(colour, nullptr, 16));
        probes.push_back(p);
    }
    return !probes.empty();
}

}  // namespace

void postDraw() {
    static int frames = 0;
    if (!loaded) {
        loaded = true;
        if (!load_probes()) {
            ostrel::error("no probes: set OSTREL_PROBES to a probe list");
            ostrel::exit();
            return;
        }
    }
    if (++frames < frames_before_check) return;
    const char* out = std::getenv("OSTREL_PROBE_FRAME");
    const std::string frame = out != nullptr ? out : "probe-frame.png";
    std::unique_ptr<ostrel::PImage> saved;
    if (ostrel::saveFrame(frame)) saved.reset(ostrel::loadImage(frame));
    if (saved == nullptr || saved->pixels == nullptr) {
        ostrel::error("the saved frame could not be read back");
        ostrel::exit();
        return;
    }
    const int w = static_cast<int>(saved->width);
    const int h = static_cast<int>(saved->height);
    int mismatches = 0;
    for (const Probe& p : probes) {
        bool found = false;
        uint32_t seen = 0;
        for (int y = p.y; y < p.y + p.h && !found; ++y) {
            for (int x = p.x; x < p.x + p.w && !found; ++x) {
                if (x < 0 || y < 0 || x >= w || y >= h) continue;
                seen = saved->pixels[y * w + x];
                found = close_to(seen, p.rgb);
            }
        }
        if (!found) ++mismatches;
        ostrel::console("probe '", p.line, "': ", found ? "ok" : "MISMATCH, last pixel looked at " + hex(seen));
    }
    if (mismatches == 0) {
        ostrel::console("probes: all match");
    } else {
        ostrel::console("probes: ", mismatches, " mismatch");
    }
    ostrel::exit();
}
