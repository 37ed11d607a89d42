#pragma once
// The colours of the scene, the head-up display and the entity icons, with the theme files
// "data/themes/<name>.json" that replace some or all of them. The effective scene colours are
// the shell's `scene_background` / `scene_foreground` (app/shell/app_globals.h), which the
// command-line overrides write first; `settle_effective_colors` fills what they left alone.

#include <cstdint>
#include <string>

namespace ostrel {
class JSONObject;
}

struct Theme {
    uint32_t background = 0xFF333333u;
    uint32_t foreground = 0xFFFFFFFFu;
    uint32_t glyph = 0xFF323232u;
    // The discs are indexed by entity kind: field 3 + kind counting from `background`.
    uint32_t comment_disc = 0xFFFFFFFFu;
    uint32_t listener_disc = 0xFFFFFFFFu;
    uint32_t generator_disc = 0xFFFFFFFFu;
    uint32_t manipulator_disc = 0xFFFFFFFFu;
    uint32_t transporter_disc = 0xFFFFFFFFu;
    uint32_t trigger_disc = 0xFFFFFFFFu;

    // The disc colour of an entity of this kind (0 comment ... 5 trigger); the comment disc for
    // a kind outside that range.
    uint32_t disc_for_kind(int kind) const;
};

extern Theme theme;

std::string theme_path(const std::string& name);
// True when the file was read as a JSON object, also when some of its colours were rejected.
bool load_theme(Theme& target, const std::string& name);
// The keys of one theme document, applied in the file format's order.
void apply_theme_document(Theme& target, const ostrel::JSONObject& document);
void read_theme_color(const ostrel::JSONObject& object, const std::string& key, uint32_t& field);
// "#RRGGBB" or "#RRGGBBAA", the '#' optional; the colour is untouched on failure.
bool parse_theme_color(std::string text, uint32_t& color);
// The theme's background and foreground become the scene's, unless the command line set them.
void settle_effective_colors();
