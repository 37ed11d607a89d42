/*
 * Checks the comment box: line splitting, drawing, picking, JSON and the text editing it takes
 * from TarnwickTextEditable. Drawing measures the text and stores width and height, and the
 * radius, hit area and ring are worked out from these, so a test draws the box or sets the size by
 * hand first. The canvas records its calls as strings, which lets exact coordinates be compared as
 * text.
 */
#include "app/model/TarnwickCommentBox.h"

#include <gtest/gtest.h>

#include <limits>

#include "app/model/model_test_support.h"
#include "app/model/test_entities.h"
#include "documents/JSONObject.h"
#include "support/log_capture.h"

namespace {

// A font that reports no height at all, to check that a line still gets some room.
class FlatCanvas : public RecordingCanvas {
  public:
    float textAscent() override { return 0.0f; }
    float textDescent() override { return 0.0f; }
};

TEST(CommentBox, SplitLines) {
    struct Case {
        std::string text;
        std::vector<size_t> lengths;
    };
    // A line breaks at 40 bytes, but spaces that follow stay on it, so a line can be longer: "abc"
    // and 40 spaces make 43 bytes, and "d" starts the next. Empty text still gives one empty line.
    const Case cases[] = {
        {std::string(100, 'a'), {40, 40, 20}},
        {"abc" + std::string(40, ' ') + "d", {43, 1}},
        {"", {0}},
        {std::string(40, 'a'), {40}},
        {std::string(40, 'a') + "   ", {43}},
        {std::string(41, 'a'), {40, 1}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = split_comment_lines(c.text);
        std::vector<size_t> lengths;
        for (const std::string& l : lines) lengths.push_back(l.size());
        EXPECT_EQ(lengths, c.lengths) << "'" << c.text << "'";
    }
    EXPECT_EQ(split_comment_lines("abc" + std::string(40, ' ') + "d")[1], "d");
}

TEST(CommentBox, DrawsAndMeasuresItself) {
    TarnwickCommentBox box;
    const float p[3] = {10, 20, 0};
    box.set_position(p);
    box.update();
    RecordingCanvas g;
    box.draw_at_frame(&g, 0);
    // "/* */" at 6 units a byte, ascent 8 and descent 2
    EXPECT_EQ(box.width, 30.0f + 16.0f);
    EXPECT_EQ(box.height, 10.0f + 16.0f);
    // The padding is 8 on each side: x is 10 + 8 = 18, and the baseline is 20 + 8 + the ascent of
    // 8 = 36.
    EXPECT_NE(std::find(g.calls.begin(), g.calls.end(), "text '/* */' 18 36"), g.calls.end());
    EXPECT_NE(std::find(g.calls.begin(), g.calls.end(), "rect 10 20 46 26"), g.calls.end());
    EXPECT_EQ(g.calls.front(), "pushStyle");
    EXPECT_EQ(g.calls.back(), "popStyle");

    FlatCanvas flat;
    box.text = "hello";
    box.draw_at_frame(&flat, 0);
    // Without the padding of 16 this leaves 22 for the single line, although the font reports 0.
    EXPECT_EQ(box.height, 38.0f);
}

TEST(CommentBox, EditingShowsABlinkingCursor) {
    struct Case {
        int64_t frame;
        bool cursor;
    };
    // The cursor blinks with a period of 60 frames, shown in the first 30 and hidden in the rest.
    const Case cases[] = {{0, true}, {29, true}, {30, false}, {59, false}, {60, true}};
    for (const Case& c : cases) {
        TarnwickCommentBox box;
        box.editing = true;
        RecordingCanvas g;
        box.draw_at_frame(&g, c.frame);
        // With the cursor at byte 0 the caret stands at the left padding, x = 8.
        const bool drew_caret =
            std::any_of(g.calls.begin(), g.calls.end(), [](const std::string& s) { return s.rfind("line 8", 0) == 0; });
        EXPECT_EQ(drew_caret, c.cursor) << c.frame;
        EXPECT_NE(std::find(g.calls.begin(), g.calls.end(), "text ' ' 8 16"), g.calls.end());
    }
    TarnwickCommentBox box;
    box.editing = true;
    box.text = std::string(45, 'x');
    // The 45 bytes wrap into 40 and 5, so byte 42 is two bytes into the second line: x = 8 + 2 * 6
    // = 20. The caret's lower end is at 8 + 2 * 10 = 28.
    box.cursor = 42;
    RecordingCanvas g;
    box.draw_at_frame(&g, 0);
    EXPECT_NE(std::find(g.calls.begin(), g.calls.end(), "line 20 28 20 14"), g.calls.end());  // line 2, two bytes in
}

TEST(CommentBox, HitAreaAndRadius) {
    TarnwickCommentBox box;
    const float p[3] = {0, 0, 0};
    box.set_position(p);
    float best = std::numeric_limits<float>::max();
    const float corner[3] = {0, 0, 0};
    EXPECT_EQ(box.hit_test(corner, best), &box);  // never drawn: only its corner
    box.width = 300.0f;
    box.height = 400.0f;
    // The radius is half the diagonal: 300 by 400 has a diagonal of 500.
    EXPECT_EQ(box.get_radius(), 250.0f);
    best = std::numeric_limits<float>::max();
    const float edge[3] = {300, 200, 0};
    EXPECT_EQ(box.hit_test(edge, best), &box);
    // The distance is measured from the centre at (150, 200), not from the corner the box is
    // placed by. The edge itself still counts as a hit.
    EXPECT_EQ(best, 150.0f);
    best = std::numeric_limits<float>::max();
    const float beyond[3] = {301, 200, 0};
    EXPECT_EQ(box.hit_test(beyond, best), nullptr);
    box.pickable = false;
    EXPECT_EQ(box.hit_test(edge, best), nullptr);
    RecordingCanvas g;
    box.update();
    box.draw_ring(&g, 4.0f);
    // The margin of 4 goes on both sides, so 300 by 400 becomes 308 by 408.
    EXPECT_EQ(g.calls, (std::vector<std::string>{"rect -4 -4 308 408"}));
}

TEST(CommentBox, Json) {
    TarnwickCommentBox box;
    box.text = "hello";
    box.width = 30.0f;
    box.height = 40.0f;
    const float p[3] = {1, 2, 3};
    box.set_position(p);
    ostrel::JSONObject json;
    box.to_json(json);
    EXPECT_EQ(json.getString("type"), "comment_box");
    // Half the diagonal of 30 by 40.
    EXPECT_EQ(json.getFloat("radius"), 25.0f);
    TarnwickCommentBox loaded;
    // Leftover editing state, which loading has to reset.
    loaded.editing = true;
    loaded.cursor = 3;
    loaded.from_json(json);
    EXPECT_EQ(loaded.text, "hello");
    EXPECT_EQ(loaded.position[2], 0.0f);
    // Width and height are not restored from the file, so the radius stays 0 until the box is
    // drawn; the stored "radius" is not used for it.
    EXPECT_EQ(loaded.get_radius(), 0.0f);
    EXPECT_FALSE(loaded.editing);
    EXPECT_EQ(loaded.cursor, 0u);
    LogCapture log;
    loaded.from_json(parse(R"({"text": 5})"));
    // A text of the wrong type replaces the old "hello" with empty text and logs one warning.
    EXPECT_EQ(loaded.text, "");
    EXPECT_EQ(log.warnings().size(), 1u);
}

TEST(TextEditable, EditingOperations) {
    TarnwickCommentBox box;
    TarnwickTextEditable& t = box;
    // On empty text both operations do nothing, and the cursor stays at 0 instead of going below
    // it.
    t.delete_before_cursor();
    t.cursor_left();
    EXPECT_EQ(t.cursor, 0u);
    t.insert_char('a');
    t.insert_char('c');
    // This puts the cursor between "a" and "c", so "b" lands in the middle and the cursor ends at
    // 2.
    t.cursor_left();
    t.insert_char('b');
    t.insert_char(10);  // refused
    t.insert_char(127);
    EXPECT_EQ(t.text, "abc");
    EXPECT_EQ(t.cursor, 2u);
    t.cursor_right();
    t.cursor_right();
    EXPECT_EQ(t.cursor, 3u);
    t.cursor = 99;  // stale: operations clamp it
    t.delete_before_cursor();
    EXPECT_EQ(t.text, "ab");
    EXPECT_EQ(t.cursor, 2u);

    // Counts the notifications: finishing calls text_changed if editing was on, and does nothing
    // otherwise.
    struct Watcher : TarnwickTextEditable {
        int changes = 0;
        void text_changed() override { ++changes; }
    } w;
    w.finish_editing();
    EXPECT_EQ(w.changes, 0);
    w.editing = true;
    w.finish_editing();
    EXPECT_EQ(w.changes, 1);
    EXPECT_FALSE(w.editing);
}

TEST(TextEditable, ExpressionTextAcceptsNumbersAndOperators) {
    TarnwickExpressionText e;
    for (char c : std::string("3.5*2 - 1/4+0")) e.insert_char(static_cast<uint32_t>(c));
    EXPECT_EQ(e.text, "3.5*2 - 1/4+0");
    // A refused character leaves the text as it was.
    e.insert_char('x');
    e.insert_char('(');
    EXPECT_EQ(e.text, "3.5*2 - 1/4+0");
}

}  // namespace
