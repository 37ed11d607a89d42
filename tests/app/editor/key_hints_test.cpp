// The key hints are kept between frames and drawn again where they were made; a change of a
// hint's key or text must make them again, boxes and glyphs, as a first drawing makes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/editor/frame_state.h"
#include "app/editor/hud.h"
#include "app/editor/passing_context.h"
#include "app/shell/key_bindings.h"
#include "app/shell/startup.h"
#include "graphics/PFont.h"
#include "util/font_loading.h"

namespace {

struct KeyHints : ::testing::Test {
    void SetUp() override {
        const std::string font = (std::filesystem::path(OSTREL_FONTS_DIR) / "JetBrainsMono-Thin.ttf").string();
        regular.reset(ostrel::loadFont(font, 24, hint_character_set));
        italic.reset(ostrel::loadFont(font, 24, hint_character_set));
        ASSERT_NE(regular, nullptr);
        hud_font = regular.get();
        hud_font_italic = italic.get();
        saved_boxed = hud_boxed;
        fill_key_bindings();
    }
    void TearDown() override {
        hud_font = hud_font_italic = nullptr;
        hud_boxed = saved_boxed;
        key_bindings.clear();
    }

    // What a drawing of the hints at x submitted: each shape's corners as drawn.
    std::vector<std::vector<float>> drawn(float x) {
        g.renderer.shapes.clear();
        draw_key_hints(&g, x, 32.0f);
        std::vector<std::vector<float>> out;
        kept = 0;
        for (const ostrel::UShape& s : g.renderer.shapes) {
            kept += s.kept ? 1 : 0;
            std::vector<float> corners;
            for (size_t i = 0; i < s.drawn_count(); ++i) {
                const ostrel::Vertex v = s.drawn_vertex(i);
                corners.push_back(v.position[0]);
                corners.push_back(v.position[1]);
                corners.push_back(v.tex_coord[0]);
            }
            out.push_back(std::move(corners));
        }
        g.renderer.shapes.clear();
        return out;
    }

    PassingContext g{800, 600};
    std::unique_ptr<ostrel::PFont> regular;
    std::unique_ptr<ostrel::PFont> italic;
    bool saved_boxed = false;
    // Of the shapes drawn last, those drawn from kept geometry.
    size_t kept = 0;
};

TEST_F(KeyHints, AChangedKeyOrTextIsDrawnAsAFirstDrawingDrawsIt) {
    const size_t first = [] {
        for (size_t i = 0; i < key_bindings.size(); ++i)
            if (key_bindings[i].group == 1) return i;
        return key_bindings.size();
    }();
    ASSERT_LT(first, key_bindings.size());
    struct Case {
        const char* what;
        void (*change)(KeyBinding& b);
        // Whether the boxes change too (they have the widths of the lines).
        bool widens;
    };
    const Case cases[] = {
        {"a longer text", [](KeyBinding& b) { b.description += " AND MORE"; }, true},
        {"another text of the same length",
         [](KeyBinding& b) { std::reverse(b.description.begin(), b.description.end()); }, false},
        {"another key", [](KeyBinding& b) { b.key = static_cast<int8_t>(b.key == 'q' ? 'w' : 'q'); }, false},
        {"a modifier", [](KeyBinding& b) { b.modifier = MODIFIER_CTRL; }, false},
    };
    for (const bool boxed : {true, false}) {
        hud_boxed = boxed;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << (boxed ? ", boxes" : ", texts"));
            fill_key_bindings();
            const auto before = drawn(100.0f);
            ASSERT_FALSE(before.empty());
            EXPECT_EQ(drawn(100.0f), before) << "kept and drawn again the same";
            EXPECT_EQ(kept, before.size());
            c.change(key_bindings[first]);
            const auto changed = drawn(100.0f);
            if (!boxed || c.widens) {
                EXPECT_NE(changed, before);
            }
            EXPECT_EQ(drawn(100.0f), changed);
            EXPECT_EQ(kept, changed.size());
            // Drawn elsewhere in between, the hints at 100 are made afresh.
            drawn(300.0f);
            EXPECT_EQ(drawn(100.0f), changed);
        }
    }
}

}  // namespace
