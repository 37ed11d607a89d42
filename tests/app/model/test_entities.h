/*
 * Gives the model tests concrete classes where the application has abstract ones. A template fills
 * in position, radius, children and drawing for a chosen base, and the small classes built on it
 * add what their base still needs. The generator and the canvas instead record what is done to
 * them, as counters and as lines of text, for a test to compare afterwards. Fields are public so
 * that a test can set up a state directly.
 */
#pragma once
// Minimal concrete entities over each abstract base, and a canvas that records its calls.

#include <cstdio>
#include <string>
#include <vector>

#include "app/model/TarnwickCanvas.h"
#include "app/model/TarnwickCommentBox.h"
#include "app/model/TarnwickEntity.h"
#include "app/model/TarnwickGenerator.h"
#include "app/model/TarnwickListener.h"
#include "app/model/TarnwickManipulator.h"
#include "app/model/TarnwickRoom.h"
#include "app/model/TarnwickTransporter.h"

// Inherits the constructors of its base, so it is built with the same arguments. The children are
// plain pointers that it hands out and does not delete.
template <typename Base>
class TestEntity : public Base {
  public:
    using Base::Base;
    float position[3] = {0.0f, 0.0f, 0.0f};
    float radius = 100.0f;
    // When set, set_radius is ignored, as for an entity whose size cannot be changed.
    bool fixed_radius = false;
    std::vector<TarnwickEntity*> children;
    // Points to a counter owned by the test, which must outlive the entity because the destructor
    // writes to it. Null means that deletions are not counted.
    int* deleted_count = nullptr;

    ~TestEntity() override {
        if (deleted_count != nullptr) ++*deleted_count;
    }
    void draw(TarnwickCanvas*) override {}
    float* get_position() override { return position; }
    void set_position(const float* p) override {
        // Reads three floats, so the caller must pass a full x, y, z even for a flat position.
        for (int i = 0; i < 3; ++i) position[i] = p[i];
    }
    float get_radius() override { return radius; }
    void set_radius(float r) override {
        if (!fixed_radius) radius = r;
    }
    std::string_view type_name() override { return "test"; }
    void collect_children(std::vector<TarnwickEntity*>& out) override {
        // Appends and leaves what is already in the list, so one list can gather the children of
        // several entities.
        out.insert(out.end(), children.begin(), children.end());
    }
};

// A generator that counts the calls its base makes and outputs what it is given.
class TestGenerator : public TarnwickGenerator {
  public:
    int note_ons = 0;
    int note_offs = 0;
    // One entry per call, holding the reset_gate it was given, so both the number and the order of
    // the calls can be checked.
    std::vector<bool> playback_changes;
    float raw = 0.0f;
    float output = 0.0f;
    int* deleted_count = nullptr;

    explicit TestGenerator(float rate = 48000.0f) : TarnwickGenerator(rate) {}
    ~TestGenerator() override {
        if (deleted_count != nullptr) ++*deleted_count;
    }
    void draw(TarnwickCanvas* g) override { draw_generator(g); }
    std::string_view type_name() override { return "test_generator"; }
    float get_output() override { return output; }
    void process() override {
        TarnwickGenerator::process();
        // The base's step comes first, then raw passes through the output stage. A test sets raw
        // before process and reads the result with get_output.
        output = output_stage(raw);
    }
    // Not called: a generator that does not render blocks is stepped frame by frame.
    void render(float*, uint32_t, const FrameModulation*, TarnwickGeneratorLanes&) override {}
    void note_on() override { ++note_ons; }
    void note_off() override { ++note_offs; }
    void playback_changed(bool reset_gate) override { playback_changes.push_back(reset_gate); }
};
using TestListener = TestEntity<TarnwickListener>;
class TestTransporter : public TestEntity<TarnwickTransporter> {
  public:
    TestTransporter() : TestEntity<TarnwickTransporter>(48000.0f) {}
    // The carry point is the position itself, so placing the transporter also places its carry
    // point.
    float* get_carry_point() override { return position; }
    bool wraps() const override { return true; }
    bool has_route() const override { return false; }
    // Without a route its phase stays, and its carry point is its position.
    void place_carry_point() override {}
};
// Supplies the kind that the template leaves open. It reports MANIPULATOR without being a
// TarnwickManipulator, so it must not be cast to one on the strength of its kind.
class PlainEntity : public TarnwickEntity {
  public:
    int kind() override { return MANIPULATOR; }
};
using TestPlain = TestEntity<PlainEntity>;

class TestManipulator : public TestEntity<TarnwickManipulator> {
  public:
    TestManipulator() {
        // The pointer and the target must name the same kind, so both are set to PITCH here; a
        // test that changes one has to change the other.
        modulating = &modulating_kinds[modulation::PITCH];
        modulation_target = modulation::PITCH;
    }
};
using TestComment = TestEntity<TarnwickCommentBox>;

// One frame of the room's step: a block of one.
inline void step_frame(TarnwickRoom& room, const BlockContext& block, float& left, float& right, float& mono,
                       BlockTiming* timing = nullptr) {
    // With a block length of 1, the address of a single float serves as each output buffer.
    room.process_block(block, 1, &left, &right, &mono, timing);
}

// Each recorded call becomes one string, the method name followed by its arguments, so a test can
// compare a whole drawing or count calls by prefix. Text measurements are answered but not
// recorded.
class RecordingCanvas : public TarnwickCanvas {
  public:
    std::vector<std::string> calls;

    void pushStyle() override { calls.push_back("pushStyle"); }
    void popStyle() override { calls.push_back("popStyle"); }
    void strokeWeight(float w) override { calls.push_back("strokeWeight " + num(w)); }
    void stroke(uint32_t c) override { calls.push_back("stroke " + std::to_string(c)); }
    void noStroke() override { calls.push_back("noStroke"); }
    void fill(uint32_t c) override { calls.push_back("fill " + std::to_string(c)); }
    void noFill() override { calls.push_back("noFill"); }
    void line(float x1, float y1, float x2, float y2) override {
        calls.push_back("line " + num(x1) + " " + num(y1) + " " + num(x2) + " " + num(y2));
    }
    void circle(float x, float y, float d) override {
        calls.push_back("circle " + num(x) + " " + num(y) + " " + num(d));
    }
    void rect(float x, float y, float w, float h) override {
        calls.push_back("rect " + num(x) + " " + num(y) + " " + num(w) + " " + num(h));
    }
    void beginShape(int kind) override { calls.push_back("beginShape " + std::to_string(kind)); }
    void vertex(float x, float y, float z) override {
        calls.push_back("vertex " + num(x) + " " + num(y) + " " + num(z));
    }
    void endShape(bool close) override { calls.push_back(close ? "endShape close" : "endShape"); }
    void textFont(ostrel::PFont*) override { calls.push_back("textFont"); }
    // The text metrics are fixed, so layouts do not depend on a font: a line is 8 + 2 = 10 high,
    // and "abc" is 3 * 6 = 18 wide. The width counts bytes, so a two-byte UTF-8 character is 12
    // wide.
    float textAscent() override { return 8.0f; }
    float textDescent() override { return 2.0f; }
    float textWidth(const std::string& t) override { return 6.0f * static_cast<float>(t.size()); }
    void textAlign(int h, int v) override {
        calls.push_back("textAlign " + std::to_string(h) + " " + std::to_string(v));
    }
    // The last argument is dropped from the record.
    void text(const std::string& t, float x, float y, float) override {
        calls.push_back("text '" + t + "' " + num(x) + " " + num(y));
    }

    // Writes whole numbers without a decimal point, so 100.0f reads "100" and 0.5f reads "0.5". It
    // keeps six significant digits, so values that differ beyond those look equal in the record.
    static std::string num(float v) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(v));
        return buffer;
    }
};
