/*
 * Lays out, draws, picks and stores a text note. The box has no size of its own until draw_box
 * measures the wrapped text, so the radius, the ring and the hit test go by the width and height
 * of its last run. draw_at_frame must set the comment font first, because that measuring uses the
 * canvas's current font. The same wrapped lines serve to size the box, to place the caret and to
 * print the text.
 */
#include "app/model/TarnwickCommentBox.h"

#include <algorithm>
#include <cmath>

#include "app/model/TarnwickCanvas.h"
#include "app/model/scene_drawing.h"
#include "documents/JSONObject.h"
#include "runtime/main_loop.h"

ostrel::PFont* comment_font = nullptr;

// Cuts after 40 bytes whatever the words, but keeps the spaces that follow a full piece with it:
// 40 letters, two spaces and a word give a first line of 42 bytes. No byte is dropped, so the line
// lengths add up to the text's, which the caret search in draw_box counts on.
std::vector<std::string> split_comment_lines(const std::string& text) {
    std::vector<std::string> lines;
    const size_t length = text.size();
    size_t start = 0;
    while (start < length) {
        size_t end = std::min(start + 40, length);
        if (start + 40 < length)
            while (end < length && text[end] == ' ') ++end;
        lines.push_back(text.substr(start, end - start));
        start = end;
    }
    if (lines.empty()) lines.emplace_back();
    return lines;
}

float TarnwickCommentBox::get_radius() { return 0.5f * std::sqrt(width * width + height * height); }

void TarnwickCommentBox::draw(TarnwickCanvas* g) { draw_at_frame(g, ostrel::frameCount); }

void TarnwickCommentBox::draw_at_frame(TarnwickCanvas* g, int64_t frame) {
    if (g == nullptr) return;
    g->pushStyle();
    g->textFont(comment_font);
    if (editing) {
        // The caret blinks: a box being edited is drawn afresh every frame.
        draw_box(g, frame);
    } else {
        // At rest the box comes out the same from its place, colours and text, in the font the
        // canvas holds now: it may be kept.
        static std::string key;
        // The fields of fixed size come first and the text last, so two different states cannot
        // run together into the same key.
        key.clear();
        append_key_bytes(key, drawn_position[0]);
        append_key_bytes(key, drawn_position[1]);
        append_key_bytes(key, foreground_with_alpha(1.0f));
        append_key_bytes(key, background_color());
        key += text;
        g->draw_kept(this, key, [&] { draw_box(g, frame); });
    }
    g->textFont(nullptr);
    g->popStyle();
}

void TarnwickCommentBox::draw_box(TarnwickCanvas* g, int64_t frame) {
    // The added space gives a caret at the very end a character to stand on: with "abc" and cursor
    // 3, the line holds 4 bytes and the search below finds 3 < 4.
    const std::string shown = editing ? text + " " : (text.empty() ? std::string("/* */") : text);
    const std::vector<std::string> lines = split_comment_lines(shown);
    const float ascent = g->textAscent();
    const float descent = g->textDescent();
    float max_width = 0.0f;
    for (const std::string& line : lines) {
        const size_t last = line.find_last_not_of(' ');
        max_width =
            std::max(max_width, g->textWidth(last == std::string::npos ? std::string() : line.substr(0, last + 1)));
    }
    int64_t cursor_line = -1;
    float cursor_x = 0.0f;
    if (editing) {
        size_t n = static_cast<size_t>(std::min<uint64_t>(cursor, text.size()));
        for (size_t i = 0; i < lines.size(); ++i) {
            if (n < lines[i].size()) {
                cursor_line = static_cast<int64_t>(i);
                cursor_x = g->textWidth(lines[i].substr(0, n));
                // Trailing blanks are left out of the measured width, so a caret standing after
                // them may need a wider box.
                max_width = std::max(max_width, cursor_x);
                break;
            }
            n -= lines[i].size();
        }
    }
    float line_height = ascent + descent;
    // Written as a negation so that a NaN height takes the fallback too.
    if (!(line_height > 0.0f)) line_height = 22.0f;
    width = max_width + 16.0f;
    height = static_cast<float>(lines.size()) * line_height + 16.0f;
    const float x = drawn_position[0];
    const float y = drawn_position[1];
    g->strokeWeight(1.0f);
    g->stroke(foreground_with_alpha(1.0f));
    g->fill(background_color());
    g->rect(x, y, width, height);
    g->noStroke();
    g->fill(foreground_with_alpha(1.0f));
    for (size_t i = 0; i < lines.size(); ++i) {
        const float baseline = y + 8.0f + static_cast<float>(i) * line_height + ascent;
        // The caret shows on frames 0 to 29, hides on 30 to 59, and so on.
        if (static_cast<int64_t>(i) == cursor_line && (frame / 30) % 2 == 0)
            draw_text_cursor(g, x + 8.0f + cursor_x, baseline);
        g->text(lines[i], x + 8.0f, baseline, 0.0f);
    }
}

void TarnwickCommentBox::draw_ring(TarnwickCanvas* g, float margin) {
    if (g == nullptr) return;
    g->rect(drawn_position[0] - margin, drawn_position[1] - margin, width + 2.0f * margin, height + 2.0f * margin);
}

TarnwickEntity* TarnwickCommentBox::hit_test(const float* point, float& best_distance) {
    if (!pickable) return nullptr;
    const float x = position[0], y = position[1];
    if (point[0] < x || point[0] > x + width || point[1] < y || point[1] > y + height) return nullptr;
    const float centre[3] = {x + width / 2.0f, y + height / 2.0f, 0.0f};
    const float d = distance3(centre, point);
    // Among overlapping candidates the nearest centre wins, and a tie keeps the earlier one.
    if (!(best_distance > d)) return nullptr;
    best_distance = d;
    return this;
}

void TarnwickCommentBox::to_json(ostrel::JSONObject& json) {
    TarnwickEntity::to_json(json);
    json.setString("text", text);
}

void TarnwickCommentBox::from_json(const ostrel::JSONObject& json) {
    TarnwickEntity::from_json(json);
    if (json.hasKey("text")) text = json.getString("text");
    // The old cursor may lie beyond the loaded text, so loading also ends any edit.
    editing = false;
    cursor = 0;
}
