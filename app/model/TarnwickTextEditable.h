#pragma once
// The editable-text interface of comment boxes, room generator labels, the speech text, the
// project name and the typed value entry. The editor edits through the operations below.

#include <cstdint>
#include <string>

class TarnwickTextEditable {
  public:
    std::string text;
    bool editing = false;
    uint64_t cursor = 0;

    virtual ~TarnwickTextEditable() = default;
    // Printable ASCII, space included.
    virtual bool accepts_char(uint32_t code) { return code >= 32 && code <= 126; }
    virtual void text_changed() {}

    // Each clamps the cursor to the text first, so a stale cursor never indexes past the end.
    void insert_char(uint32_t code);
    void delete_before_cursor();
    void cursor_left();
    void cursor_right();
    // Ends editing and tells the owner when editing had been on.
    void stop_editing();
    // stop_editing, then logs the result: the end of an edit that keeps its text.
    void finish_editing();
};

// The typed value entry of the parameter panel: digits, space and * + - . / only.
class TarnwickExpressionText : public TarnwickTextEditable {
  public:
    bool accepts_char(uint32_t code) override;
};
