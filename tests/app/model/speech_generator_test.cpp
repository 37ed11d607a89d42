/*
 * Tests the speech generator from its text and voice settings through to the rendered sample and
 * its JSON form. Changing a setting through its tweak parameter, ending a text edit or loading
 * JSON renders a new sample, which the tests then compare frame by frame or by its peak. Where a
 * test writes the fields directly, it must call render_speech itself before looking at the sample.
 * A subclass that counts renders shows which actions cause one and which do not.
 */
#include "app/model/TarnwickGeneratorSAM.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/model/entity_factories.h"
#include "app/model/model_test_support.h"
#include "documents/JSONObject.h"

namespace {

// Copies the frames out, so a result can still be compared after the generator renders again. The
// sample must not be null.
std::vector<float> frames(const TarnwickGeneratorSAM& g) {
    return std::vector<float>(g.sample->buffer, g.sample->buffer + g.sample->length);
}

float peak(const TarnwickGeneratorSAM& g) {
    float p = 0.0f;
    for (float v : frames(g)) p = std::max(p, std::fabs(v));
    return p;
}

// Counts the renders after construction (the constructor's own render runs before the override exists).
struct CountingSAM : TarnwickGeneratorSAM {
    int renders = 0;
    CountingSAM() : TarnwickGeneratorSAM(48000.0f) {}
    void render_speech() override {
        ++renders;
        // The base still renders, so the sample of a counting generator can be compared with that
        // of a plain one.
        TarnwickGeneratorSAM::render_speech();
    }
};

TEST(SpeechGenerator, NewGeneratorSpeaksTarnwick) {
    TarnwickGeneratorSAM g(48000.0f);
    EXPECT_EQ(g.type_name(), "generator_sam");
    EXPECT_EQ(g.display_name(), "Generator SAM");
    EXPECT_EQ(g.text, "tarnwick");
    EXPECT_EQ(g.voice_speed, 72);
    EXPECT_EQ(g.voice_pitch, 64);
    EXPECT_EQ(g.mouth, 128);
    EXPECT_EQ(g.throat, 128);
    EXPECT_FALSE(g.sing);
    EXPECT_FALSE(g.phonemes);
    ASSERT_NE(g.sample, nullptr);
    EXPECT_EQ(g.sample->name, "SAM");
    EXPECT_EQ(g.sample_name, "SAM");
    EXPECT_EQ(g.sample->sample_rate, 48000.0f);
    EXPECT_TRUE(g.sample->owns_buffer);
    // At least 0.2 seconds of speech: more than 9600 frames at 48000 per second.
    EXPECT_GT(g.sample->length, static_cast<int>(0.2f * 48000.0f));
    EXPECT_GT(peak(g), 0.1f);
    // It loops at once, like any sampler.
    EXPECT_TRUE(g.sample->playing);
    EXPECT_TRUE(g.sample->loop);
    float out = 0.0f;
    for (int i = 0; i < 48000; ++i) {
        g.process();
        out = std::max(out, std::fabs(g.get_output()));
    }
    EXPECT_GT(out, 0.01f);

    // A second generator with the same settings must give identical frames; the JSON test relies
    // on this when it compares a loaded generator with its source.
    TarnwickGeneratorSAM again(48000.0f);
    EXPECT_EQ(frames(again), frames(g));
}

TEST(SpeechGenerator, EmptyOrUnrenderableTextIsSilent) {
    TarnwickGeneratorSAM g(44100.5f);
    g.editing = true;
    g.text.clear();
    g.finish_editing();
    // Without speech the sample is still there, as two zero frames, so its end index is 1 and it
    // can be played like another.
    ASSERT_EQ(g.sample->length, 2);
    EXPECT_EQ(frames(g), (std::vector<float>{0.0f, 0.0f}));
    // The sample's rate is a whole number: 44100.5 becomes 44100.
    EXPECT_EQ(g.sample->sample_rate, 44100.0f);
    EXPECT_EQ(g.sample->name, "SAM");
    EXPECT_EQ(g.sample->end, 1);
    // An empty text shows as a dash, except while it is being edited, when the field must look
    // empty.
    EXPECT_EQ(find(g.get_tweak_parameters(), "TEXT").shown_text(), "-");
    g.editing = true;
    EXPECT_EQ(find(g.get_tweak_parameters(), "TEXT").shown_text(), "");

    TarnwickGeneratorSAM spaces(48000.0f);
    spaces.text = "    ";
    spaces.render_speech();
    EXPECT_EQ(peak(spaces), 0.0f);

    // In phoneme mode lowercase is not a phoneme code; the same sounds in codes speak.
    TarnwickGeneratorSAM codes(48000.0f);
    codes.phonemes = true;
    codes.text = "/hehlow";
    codes.render_speech();
    // A length of 2 is the same silent pair of frames that an empty text gives.
    EXPECT_EQ(codes.sample->length, 2);
    codes.text = "/HEHLOW";
    codes.render_speech();
    EXPECT_GT(peak(codes), 0.1f);
}

TEST(SpeechGenerator, VoiceParametersClampAndRenderOnlyOnChange) {
    CountingSAM g;
    const std::vector<TweakParameter> page = g.get_tweak_parameters();
    std::vector<std::string> names;
    for (const TweakParameter& p : page) names.push_back(p.name);
    EXPECT_EQ(names,
              (std::vector<std::string>{"TEXT", "PLAYBACK", "SPEED", "PITCH", "MOUTH", "THROAT", "SING", "PHONEMES",
                                        "IN", "OUT", "CROSSFADE", "VOLUME", "CUTOFF", "Q", "RADIUS", "CURVE", "MUTE"}));
    EXPECT_EQ(find(page, "TEXT").shown_text(), "tarnwick");

    struct Case {
        const char* name;
        float set;
        int stored;
        int renders;  // after this step
    };
    // Values are rounded, then held in range, and only a changed result renders. SPEED 0 becomes 1
    // (first render), 1.4 rounds to the 1 already stored (none), and 80.5 rounds up to 81
    // (second). A NaN leaves MOUTH at 128 and renders nothing.
    const Case cases[] = {
        {"SPEED", 0.0f, 1, 1},      {"SPEED", 1.4f, 1, 1},      {"SPEED", 80.5f, 81, 2},
        {"PITCH", 300.0f, 255, 3},  {"PITCH", -4.0f, 0, 4},     {"MOUTH", 128.0f, 128, 4},
        {"THROAT", 127.6f, 128, 4}, {"THROAT", 200.0f, 200, 5}, {"MOUTH", std::nanf(""), 128, 5},
    };
    for (const Case& c : cases) {
        // The page is fetched anew for each step, and the setter is followed by the getter of the
        // same parameter, so the value read is the stored one.
        TweakParameter p = find(g.get_tweak_parameters(), c.name);
        p.set(c.set);
        EXPECT_EQ(p.get(), static_cast<float>(c.stored)) << c.name << " " << c.set;
        EXPECT_EQ(p.shown_text(), std::to_string(c.stored));
        EXPECT_EQ(g.renders, c.renders) << c.name << " " << c.set;
    }
    EXPECT_EQ(g.voice_speed, 81);
    EXPECT_EQ(g.voice_pitch, 0);

    // The two switches render on a set even when the value stays the same: both were already
    // false. That takes the count from 5 to 7.
    find(g.get_tweak_parameters(), "SING").set(0.0f);
    EXPECT_EQ(g.renders, 6);
    find(g.get_tweak_parameters(), "PHONEMES").set(0.0f);
    EXPECT_EQ(g.renders, 7);

    // Ending an edit renders even though the text was not changed.
    g.editing = true;
    g.finish_editing();
    EXPECT_EQ(g.renders, 8);
    g.finish_editing();  // not editing: nothing to render
    EXPECT_EQ(g.renders, 8);

    // Section and playback settings never render.
    find(g.get_tweak_parameters(), "IN").set(0.1f);
    find(g.get_tweak_parameters(), "PLAYBACK").set(1.0f);
    EXPECT_EQ(g.renders, 8);
}

TEST(SpeechGenerator, VoiceSettingsChangeTheSound) {
    TarnwickGeneratorSAM plain(48000.0f);
    TarnwickGeneratorSAM slow(48000.0f);
    // A larger voice_speed speaks more slowly: 144 is twice the default 72, and the sample must
    // grow to more than one and a half times its length.
    find(slow.get_tweak_parameters(), "SPEED").set(144.0f);
    EXPECT_GT(slow.sample->length, plain.sample->length * 3 / 2);
    TarnwickGeneratorSAM sung(48000.0f);
    find(sung.get_tweak_parameters(), "SING").set(1.0f);
    EXPECT_NE(frames(sung), frames(plain));
}

TEST(SpeechGenerator, JsonFormRendersOnceBeforeTheSamplerKeys) {
    TarnwickGeneratorSAM g(48000.0f);
    g.text = "hello";
    g.voice_speed = 90;
    g.mouth = 100;
    g.sing = true;
    // The fields were written directly, so nothing has rendered yet; without this call the sample
    // would still hold the default text.
    g.render_speech();
    g.section_out = 0.5f;
    ostrel::JSONObject json;
    g.to_json(json);
    EXPECT_EQ(json.getString("type"), "generator_sam");
    EXPECT_EQ(json.getString("sample_name"), "SAM");
    EXPECT_EQ(json.getString("text"), "hello");
    EXPECT_EQ(json.getInt("voice_speed"), 90);
    EXPECT_EQ(json.getInt("voice_pitch"), 64);
    EXPECT_EQ(json.getInt("mouth"), 100);
    EXPECT_EQ(json.getInt("throat"), 128);
    EXPECT_TRUE(json.getBoolean("sing"));
    EXPECT_FALSE(json.getBoolean("phonemes"));

    CountingSAM back;
    back.from_json(json);
    // Several voice keys differ from the defaults, yet loading renders once, after they have been
    // read, and not once for each key.
    EXPECT_EQ(back.renders, 1);
    EXPECT_EQ(back.text, "hello");
    EXPECT_EQ(back.voice_speed, 90);
    EXPECT_TRUE(back.sing);
    EXPECT_EQ(frames(back), frames(g));
    // "out" acts on the freshly rendered sample.
    EXPECT_EQ(back.section_out, 0.5f);
    // The section end is a fraction of the last index: with 10001 frames, 0.5 * 10000 gives 5000.
    // Taken from the sample of the default text, it would land on the wrong frame.
    EXPECT_EQ(back.sample->end, static_cast<int>(0.5f * static_cast<float>(back.sample->length - 1)));
    // A loaded generator speaks its text alone, as one made and then loaded does.
    std::unique_ptr<TarnwickGenerator> loaded(create_generator_from_json(json, EntityLoadContext{}));
    auto* loaded_sam = dynamic_cast<TarnwickGeneratorSAM*>(loaded.get());
    ASSERT_NE(loaded_sam, nullptr);
    // The factory leaves the sample null; it is from_json that renders, so the generator has no
    // frames to read before that call.
    EXPECT_EQ(loaded_sam->sample, nullptr);
    loaded->from_json(json);
    EXPECT_EQ(frames(*loaded_sam), frames(back));
    EXPECT_EQ(loaded_sam->sample->end, back.sample->end);
    EXPECT_EQ(loaded_sam->sample->playing, back.sample->playing);

    TarnwickGeneratorSAM clamped(48000.0f);
    // Loaded numbers are held to the same ranges as the tweak parameters: speed 0 becomes 1, and
    // 900 becomes 255. Text where a number belongs reads as 0, not as the default pitch of 64.
    clamped.from_json(parse(R"({"voice_speed": 0, "mouth": -5, "throat": 900, "voice_pitch": "high"})"));
    EXPECT_EQ(clamped.voice_speed, 1);
    EXPECT_EQ(clamped.mouth, 0);
    EXPECT_EQ(clamped.throat, 255);
    EXPECT_EQ(clamped.voice_pitch, 0);

    TarnwickGeneratorSAM bare(48000.0f);
    // Keys that are absent leave the defaults in place, and the generator still has speech to
    // play.
    bare.from_json(parse(R"({"type": "generator_sam"})"));
    EXPECT_EQ(bare.text, "tarnwick");
    EXPECT_EQ(bare.voice_speed, 72);
    EXPECT_EQ(bare.mouth, 128);
    EXPECT_GT(peak(bare), 0.1f);
}

}  // namespace
