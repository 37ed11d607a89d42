/*
 * Edits a string one byte at a time at a cursor; the edits themselves don't call text_changed,
 * which waits until editing stops.
 */
#include "app/model/TarnwickTextEditable.h"

#include <algorithm>

#include "runtime/logging.h"
#include "util/formatting.h"

void TarnwickTextEditable::insert_char(uint32_t code) {
    if (!accepts_char(code)) return;
    // With "abc" and a stale cursor of 9, the character goes in at 3 and the cursor becomes 4.
    const uint64_t at = std::min<uint64_t>(cursor, text.size());
    text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), static_cast<char>(code));
    cursor = at + 1;
}

void TarnwickTextEditable::delete_before_cursor() {
    const uint64_t c = std::min<uint64_t>(cursor, text.size());
    if (c == 0) return;
    text.erase(static_cast<size_t>(c - 1), 1);
    cursor = c - 1;
}

void TarnwickTextEditable::cursor_left() {
    const uint64_t c = std::min<uint64_t>(cursor, text.size());
    if (c > 0) cursor = c - 1;
}

void TarnwickTextEditable::cursor_right() {
    if (cursor < text.size()) ++cursor;
}

void TarnwickTextEditable::stop_editing() {
    const bool was_editing = editing;
    // Cleared before the callback, so text_changed sees editing off and a nested stop_editing does
    // not call it again.
    editing = false;
    if (was_editing) text_changed();
}

void TarnwickTextEditable::finish_editing() {
    stop_editing();
    ostrel::console("EDIT finished: '", ostrel::escape_control_bytes(text), "'");
}

// Letters are refused, so typing 1e3 leaves 13.
bool TarnwickExpressionText::accepts_char(uint32_t code) {
    if (code >= '0' && code <= '9') return true;
    switch (code) {
        case ' ':
        case '*':
        case '+':
        case '-':
        case '.':
        case '/':
            return true;
        default:
            return false;
    }
}
