/*
 * Reads colours from a theme file and hands the background and foreground on to the scene.
 * load_theme checks the name and reads the file, then apply_theme_document sends each key through
 * read_theme_color to the parser. A missing key or a rejected colour leaves its field as it was,
 * so a theme may replace just a few colours. settle_effective_colors copies from the global theme,
 * so it has to run after loading and after the override flags are set.
 */
#include "app/editor/theme.h"

#include <memory>

#include "app/shell/app_globals.h"
#include "documents/JSONObject.h"
#include "documents/json_files.h"
#include "runtime/logging.h"
#include "util/colors.h"
#include "util/formatting.h"
#include "util/paths.h"

Theme theme;

uint32_t Theme::disc_for_kind(int kind) const {
    switch (kind) {
        case 1:
            return listener_disc;
        case 2:
            return generator_disc;
        case 3:
            return manipulator_disc;
        case 4:
            return transporter_disc;
        case 5:
            return trigger_disc;
        default:
            return comment_disc;
    }
}

std::string theme_path(const std::string& name) { return ostrel::dataPath("themes/" + name + ".json"); }

bool parse_theme_color(std::string text, uint32_t& color) {
    if (!text.empty() && text.front() == '#') text.erase(0, 1);
    // Limiting the length to eight digits also guarantees that the digits fit the 32 bits of n.
    if (text.size() != 6 && text.size() != 8) return false;
    uint32_t n = 0;
    for (char c : text) {
        uint32_t digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<uint32_t>(c - 'A' + 10);
        else
            return false;
        // Each digit moves the earlier ones up four bits: "1A" gives 1, then 1 * 16 + 10 = 26.
        n = n << 4 | digit;
    }
    // Six digits carry no alpha, so an opaque one is appended: "FF8000" becomes 0xFF8000FF, which
    // splits into 255, 128, 0 and 255.
    if (text.size() == 6) n = n << 8 | 0xFFu;
    color = ostrel::color_pack(static_cast<int>(n >> 24), static_cast<int>(n >> 16 & 0xFFu),
                               static_cast<int>(n >> 8 & 0xFFu), static_cast<int>(n & 0xFFu));
    return true;
}

void read_theme_color(const ostrel::JSONObject& object, const std::string& key, uint32_t& field) {
    if (!object.hasKey(key)) return;
    const std::string text = object.getString(key);
    // The field is handed over directly because the parser writes it only on success; the default
    // in the warning is therefore whatever the field held before.
    if (!parse_theme_color(text, field))
        ostrel::warning("theme: '", ostrel::escape_control_bytes(key), "' expects '#RRGGBB' or '#RRGGBBAA', got '",
                        ostrel::escape_control_bytes(text), "'. using default.");
}

void apply_theme_document(Theme& target, const ostrel::JSONObject& document) {
    read_theme_color(document, "background", target.background);
    read_theme_color(document, "foreground", target.foreground);
    read_theme_color(document, "glyph", target.glyph);
    // The disc colours sit in a nested object. Without it the discs keep their values, while the
    // three colours read above still apply.
    if (!document.hasKey("disc")) return;
    const ostrel::JSONObject* disc = document.getJSONObject("disc");
    if (disc == nullptr) return;
    read_theme_color(*disc, "listener", target.listener_disc);
    read_theme_color(*disc, "generator", target.generator_disc);
    read_theme_color(*disc, "manipulator", target.manipulator_disc);
    read_theme_color(*disc, "transporter", target.transporter_disc);
    read_theme_color(*disc, "trigger", target.trigger_disc);
}

// Every failure returns before the document is applied, so the target then keeps all its colours.
bool load_theme(Theme& target, const std::string& name) {
    // A name is a file in the themes folder; a separator would let the command line read any file.
    if (name.find_first_of("/\\") != std::string::npos) {
        ostrel::warning("theme '", ostrel::escape_control_bytes(name),
                        "' is not a name in the themes folder. using default theme.");
        return false;
    }
    const std::string path = theme_path(name);
    if (!ostrel::file_exists(path)) {
        ostrel::warning("theme '", ostrel::escape_control_bytes(name), "' not found at '",
                        ostrel::escape_control_bytes(path), "'. using default theme.");
        return false;
    }
    const std::unique_ptr<ostrel::JSONObject> document(ostrel::loadJSONObject(path));
    if (!document) {
        ostrel::warning("theme '", ostrel::escape_control_bytes(name), "' could not be read from '",
                        ostrel::escape_control_bytes(path), "'. using default theme.");
        return false;
    }
    apply_theme_document(target, *document);
    ostrel::console("theme: ", name);
    return true;
}

void settle_effective_colors() {
    // The two flags are tested separately: with only the background overridden, the foreground
    // still comes from the theme.
    if (!background_overridden) scene_background = theme.background;
    if (!foreground_overridden) scene_foreground = theme.foreground;
}
