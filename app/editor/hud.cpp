/*
 * Lays out the two text panels line by line: each line call gets y by reference and moves it down
 * one line height, so the order of calls is the layout. hud_boxed selects the pass, backing
 * rectangles or glyphs, and each pass has its own store, so neither displaces the other's
 * triangles. The INFO panel keeps its lines one by one, by their place in the pass; the key hints
 * are kept as one block. A replay skips the drawing code, so whatever that code depends on must be
 * in the key or in the state checked beside it.
 */
#include "app/editor/hud.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/editor/editor_state.h"
#include "app/editor/entity_removal.h"
#include "app/editor/frame_state.h"
#include "app/editor/group_moves.h"
#include "app/editor/kept_drawing.h"
#include "app/editor/scene_view.h"
#include "app/editor/text_editing.h"
#include "app/model/TarnwickGeneratorRoom.h"
#include "app/shell/TarnwickOSC.h"
#include "app/shell/WavRecorder.h"
#include "app/shell/app_globals.h"
#include "app/shell/audio_engine.h"
#include "app/shell/key_bindings.h"
#include "app/shell/project.h"
#include "app/shell/project_editor_state.h"
#include "app/shell/recording.h"
#include "graphics/PFont.h"
#include "graphics/PGraphics.h"
#include "graphics/RetainedGeometry.h"
#include "runtime/main_loop.h"
#include "util/clock.h"
#include "util/formatting.h"

ostrel::PFont* hud_font = nullptr;
ostrel::PFont* hud_font_italic = nullptr;

namespace {

const std::string shift_sign = "\xE2\x87\xA7";
constexpr float line_height = 22.0f;
constexpr size_t label_width = 8;

// Counts the bytes that begin a UTF-8 character, skipping continuation bytes (0x80 to 0xBF): the
// shift sign followed by "+a" is five bytes and counts 3.
size_t code_points(const std::string& text) {
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b < 0x80 || b > 0xBF;
    }));
}

// The information lines of the head-up display, by pass (boxes, then texts) and place. Most
// (the labels, the project, the room) are the same frame after frame and are kept; one that
// changes (the frame rate) is drawn as it comes.
std::vector<KeptDrawing> kept_lines[2];
// Slot of the next line in the current pass. When a line appears or goes, those after it change
// slot and y, so their keys differ and they are drawn afresh until they settle.
size_t next_kept_line = 0;

void info_line(ostrel::PGraphics* g, const std::string& label, const std::string& value, float x, float& y) {
    std::vector<KeptDrawing>& lines = kept_lines[hud_boxed ? 0 : 1];
    if (next_kept_line >= lines.size()) lines.resize(next_kept_line + 1);
    static std::string key;
    key = label;
    key += '\n';
    key += value;
    append_key_bytes(key, x);
    append_key_bytes(key, y);
    // The box colour is set inside the drawing, where the context bytes that KeptDrawing adds
    // cannot show it, so a changed background has to alter the key here.
    append_key_bytes(key, scene_background);
    const float line_y = y;
    lines[next_kept_line++].draw(g, key, [&] {
        // The drawing may run twice for one line, once recorded and once plainly if the recording
        // fails, so each run starts from its own copy of y.
        float at = line_y;
        draw_text_line(g, label, value, x, at);
    });
    // Advanced here because a replayed line never reaches draw_text_line's own step.
    y += line_height;
}

void labelled(ostrel::PGraphics* g, const std::string& label, const std::string& value, float x, float& y) {
    info_line(g, pad_label(label, label_width), value, x, y);
}

const std::string indent(9, ' ');

void draw_line_caret(ostrel::PGraphics* g, const std::string& line, float x, float y) {
    // The caret column counts from behind the nine-byte prefix: column 3 measures the first 12
    // bytes. A column past the end puts the caret at the end of the line.
    const size_t bytes = std::min(line.size(), static_cast<size_t>(9 + hud_caret_column));
    draw_text_caret(g, x + g->textWidth(line.substr(0, bytes).c_str()), y);
}

}  // namespace

std::string pad_label(const std::string& text, size_t n) {
    std::string out;
    size_t points = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        const bool starts_point = b < 0x80 || b > 0xBF;
        if (starts_point) {
            // Tested only where a code point begins, so the last one taken keeps all its
            // continuation bytes. It also keeps points from passing n, without which the
            // subtraction below would wrap.
            if (points == n) break;
            ++points;
        }
        out += text[i];
    }
    out.append(n - points, ' ');
    return out;
}

void draw_text_line(ostrel::PGraphics* g, const std::string& label, const std::string& value, float x, float& y) {
    const std::string s = value.empty() ? label : label + " " + value;
    if (hud_boxed) {
        if (!s.empty()) {
            g->pushStyle();
            g->noStroke();
            g->fill(with_alpha(scene_background, 0.75f));
            // Centres the box on the glyphs, taking y as the baseline: with an ascent of 20 and a
            // descent of 6 the middle lies 7 above y, and the top another 11, half a line, above
            // that, at y - 18.
            const float top = y + (g->textDescent() - g->textAscent()) * 0.5f - 11.0f;
            g->rect(x, top, g->textWidth(s.c_str()), line_height);
            g->popStyle();
        }
    } else {
        g->text(s.c_str(), x, y);
    }
    y += line_height;
}

std::string key_text(const KeyBinding& binding) {
    std::string text;
    const char c = static_cast<char>(binding.key);
    // An upper-case key already implies Shift and is shown as the sign with the small letter. The
    // MODIFIER_SHIFT test stands in the other branch alone, so the sign is not written twice.
    if (c >= 'A' && c <= 'Z') {
        text = shift_sign + "+" + static_cast<char>(c - 'A' + 'a');
    } else {
        if (c == ' ') {
            text = "SPACE";
        } else if (c != 0) {
            text = std::string(1, c);
        } else {
            // A binding without a character is named by its scancode; one not listed shows the
            // number itself, so 58 gives "58".
            switch (binding.scancode) {
                case 40:
                    text = "RETURN";
                    break;
                case 41:
                    text = "ESC";
                    break;
                case 42:
                    text = "BACKSPACE";
                    break;
                case 79:
                    text = "RIGHT";
                    break;
                case 80:
                    text = "LEFT";
                    break;
                case 81:
                    text = "DOWN";
                    break;
                case 82:
                    text = "UP";
                    break;
                case 88:
                    text = "ENTER";
                    break;
                default:
                    text = std::to_string(binding.scancode);
                    break;
            }
        }
        if (binding.modifier == MODIFIER_SHIFT) text = shift_sign + "+" + text;
    }
    if (binding.modifier == MODIFIER_ALT) text = "ALT+" + text;
    if (binding.modifier == MODIFIER_CTRL) text = "CTRL+" + text;
    return text;
}

void key_hint_line(ostrel::PGraphics* g, const KeyBinding& binding, size_t width, float x, float& y) {
    draw_text_line(g, pad_label(key_text(binding), width) + binding.description, "", x, y);
}

namespace {

void draw_key_hint_lines(ostrel::PGraphics* g, float x, float y) {
    size_t width = 0;
    for (const KeyBinding& b : key_bindings) {
        // Measured over the whole group before any hint is drawn, in code points as pad_label
        // counts them. The extra 1 is the gap before the description: with BACKSPACE as the
        // longest key the width is 10.
        if (b.group == 1) width = std::max(width, std::max<size_t>(code_points(key_text(b)), 1) + 1);
    }
    g->fill(scene_foreground);
    g->textFont(hud_font_italic);
    draw_text_line(g, "OPS", "", x, y);
    g->textFont(hud_font);
    for (const KeyBinding& b : key_bindings) {
        if (b.group == 1) key_hint_line(g, b, width, x, y);
    }
    g->textFont(nullptr);
}

// The key hints are the same frame after frame, and their glyphs the most the head-up display
// draws: their triangles are kept, boxes and texts apart, and drawn again where they were made
// (a move of zero, so bit for bit the same) while everything that decides them stays.
struct KeptHints {
    // Empty while no finished recording is held. A key from key_hints_key holds at least the
    // position, so it never equals that.
    std::string key;
    ostrel::RetainedGeometry geometry;
};
KeptHints kept_hints[2];

// Must cover what draw_key_hint_lines reads. Something new drawn there and left out here would go
// on showing its old triangles.
std::string key_hints_key(const ostrel::PGraphics& g, float x, float y) {
    std::string key;
    append_key_bytes(key, x);
    append_key_bytes(key, y);
    append_key_bytes(key, hud_boxed);
    append_key_bytes(key, scene_foreground);
    append_key_bytes(key, scene_background);
    append_key_bytes(key, g.tint_enabled);
    append_key_bytes(key, g.tint_color);
    append_key_bytes(key, g.blend_mode);
    for (const ostrel::PFont* font : {hud_font, hud_font_italic}) {
        append_key_bytes(key, font);
        if (font == nullptr) continue;
        // The scene's comments write with the same font and may set its size or alignment.
        append_key_bytes(key, font->text_size);
        append_key_bytes(key, font->leading);
        append_key_bytes(key, font->align_x);
        append_key_bytes(key, font->align_y);
        append_key_bytes(key, font->pixel_snap);
    }
    for (const KeyBinding& b : key_bindings) {
        if (b.group != 1) continue;
        key += key_text(b);
        key += '\n';
        key += b.description;
        key += '\n';
    }
    return key;
}

}  // namespace

void draw_key_hints(ostrel::PGraphics* g, float x, float y) {
    KeptHints& kept = kept_hints[hud_boxed ? 0 : 1];
    std::string key = key_hints_key(*g, x, y);
    if (key != kept.key || !kept.geometry.fits(*g)) {
        // Cleared before recording, so that a failure leaves no key that the next frame could
        // match.
        kept.key.clear();
        kept.geometry.begin_recording(g);
        draw_key_hint_lines(g, x, y);
        if (!kept.geometry.end_recording(g, x, y)) {
            // The failed recording put nothing on the canvas, so the lines are drawn directly; the
            // key stays empty and the next frame tries again.
            draw_key_hint_lines(g, x, y);
            return;
        }
        kept.key = std::move(key);
    }
    kept.geometry.draw(g, x, y);
}

void draw_hud(ostrel::PGraphics* g, float x, float y) {
    next_kept_line = 0;
    g->fill(scene_foreground);
    g->textFont(hud_font_italic);
    info_line(g, "INFO", "", x, y);
    g->textFont(hud_font);
    labelled(g, "VERSION", TARNWICK_VERSION, x, y);
    labelled(g, "FPS", ostrel::formatNumber(ostrel::frameRate, 2), x, y);

    // Blank text that reserves 24 columns: the boxes pass backs them and the text pass draws the
    // level bars over them.
    const std::string scope_spaces(24, ' ');
    const float scope_y = y;
    labelled(g, "SCOPE", scope_spaces, x, y);
    if (!hud_boxed && !scope_levels.empty()) {
        const float w = g->textWidth(scope_spaces.c_str());
        const float l0 = g->textWidth((pad_label("SCOPE", label_width) + " ").c_str());
        const float n = static_cast<float>(scope_levels.size());
        const float box_centre = scope_y + (g->textDescent() - g->textAscent()) * 0.5f - 11.0f + 11.0f;
        g->pushStyle();
        g->noStroke();
        for (size_t i = 0; i < scope_levels.size(); ++i) {
            const float cx = x + l0 + (w / n) * (static_cast<float>(i) + 0.5f);
            // The square root lifts quiet levels: 0.25 gives 19 of the full 38. The clamp keeps
            // its argument from being negative, and silence still draws a bar 1 high.
            const float h = std::max(std::sqrt(std::clamp(scope_levels[i], 0.0f, 1.0f)) * 38.0f, 1.0f);
            g->rect(cx - 1.5f, box_centre - h * 0.5f, 3, h);
        }
        g->popStyle();
    }

    std::string underruns = std::to_string(audio_underrun_count.load());
    if (underrun_is_recent(steady_nanoseconds())) underruns += " NOW";
    labelled(g, "UNDERRUN", underruns, x, y);
    labelled(g, "PROJECT", current_project.empty() ? "UNTITLED" : project_name_from_path(current_project), x, y);
    labelled(g, "ENTITIES", ostrel::formatNumber(room_entity_count, 3), x, y);
    std::string room = "ROOT";
    for (TarnwickGenerator* entry : room_stack) {
        if (auto* r = dynamic_cast<TarnwickGeneratorRoom*>(entry); r != nullptr) room += " > " + r->label();
    }
    if (solo) room += "  SOLO";
    labelled(g, "ROOM", room, x, y);
    labelled(g, "SELECTED", hud_selection_text, x, y);
    if (!hud_stack_text.empty()) labelled(g, "CLUSTER", hud_stack_text, x, y);

    // Typing comes before an open create menu, and that before the held action, the same order in
    // which plain_dispatch offers a key to text and menu.
    const bool typing = current_text_target() != nullptr;
    std::string ops;
    if (typing) {
        ops = dynamic_cast<TarnwickGeneratorRoom*>(edited_entity) != nullptr ? "EDIT NAME" : "EDIT COMMENT";
    } else if (pending_create != nullptr) {
        ops = "CREATE " + pending_create->name;
    } else {
        ops = held_action_label;
    }
    labelled(g, "OPS", ops, x, y);
    if (pending_create != nullptr && !typing) {
        for (size_t i = 0; i < pending_create->options.size(); ++i) {
            // Numbered from 1 to match the digit keys that choose from the menu: 1 takes
            // options[0]. Hidden while typing, when digits go to the text.
            info_line(g, indent + std::to_string(i + 1) + " " + pending_create->options[i], "", x, y);
        }
    }
    labelled(g, "SELECT", keyboard_select ? "KEYBOARD" : "MOUSE", x, y);
    labelled(g, "PLAY", play_transport ? "ON" : "OFF", x, y);
    if (osc_input != nullptr) {
        std::string osc = osc_input->listening_text;
        if (ostrel::elapsedMillis() < osc_activity_until) osc += "  *";
        labelled(g, "OSC", osc, x, y);
    }
    std::string record = "OFF";
    // The time that reached the file; what the ring or the disk could not take shows at once, and
    // stays after the stop until the next take begins.
    if (wav_recorder.recording.load())
        record = "ON " + recorded_time(wav_recorder.frames_in_file(), wav_recorder.sample_rate);
    const uint64_t lost = wav_recorder.frames_dropped.load() + wav_recorder.frames_lost.load();
    if (lost > 0) record += "  LOST " + std::to_string(lost) + " FRAMES";
    labelled(g, "RECORD", record, x, y);
    for (const std::string& line : status_history) info_line(g, indent + line, "", x, y);
    labelled(g, "PARAM", hud_edited_text, x, y);
    for (size_t i = 0; i < hud_parameter_lines.size(); ++i) {
        const bool selected = static_cast<int32_t>(i) == hud_parameter_index;
        // Eight spaces and the star are as long as the indent, so the marked line stays aligned
        // and the caret's nine-byte offset holds.
        const std::string line = (selected ? std::string(8, ' ') + "*" : indent) + hud_parameter_lines[i];
        const float line_y = y;
        info_line(g, line, "", x, y);
        // Shown for 30 frames, hidden for 30. It is drawn apart from info_line, so blinking does
        // not change the key of the kept line.
        if (selected && hud_caret_column >= 0 && !hud_boxed && (ostrel::frameCount / 30) % 2 == 0) {
            draw_line_caret(g, line, x, line_y);
        }
    }
    g->textFont(nullptr);
}
