#include "app/model/speech/synthesize_speech.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "app/model/speech/SpeechState.h"
#include "app/model/speech/phoneme_rules.h"
#include "app/model/speech/speech_renderer.h"
#include "spectrum_support.h"
#include "wav_support.h"

namespace {

SpeechVoice voice_of(const std::string& text, bool phonemes = false) {
    SpeechVoice v;
    v.text = text;
    v.phonemes = phonemes;
    return v;
}

float peak(const std::vector<float>& frames) {
    float p = 0.0f;
    for (float f : frames) p = std::max(p, std::fabs(f));
    return p;
}

class SpeechWav : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("tarnwick-speech-" + std::to_string(std::random_device{}()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path dir_;
};

TEST(SynthesizeSpeech, DefaultTextSpeaksAndRendersIdentically) {
    const auto first = synthesize_speech(voice_of("tarnwick"), 48000.0f);
    const auto second = synthesize_speech(voice_of("tarnwick"), 48000.0f);
    EXPECT_GT(first.size(), 0.2 * 48000);
    EXPECT_GT(peak(first), 0.1f);
    ASSERT_EQ(first.size(), second.size());
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
    EXPECT_EQ(first.front(), 0.0f);
    EXPECT_EQ(first.back(), 0.0f);
}

TEST(SynthesizeSpeech, SilenceCases) {
    const struct {
        const char* text;
        bool phonemes;
    } silent[] = {{"", false}, {"     ", false}, {"     ", true}, {"tarnwick", true}, {"(((", false}};
    for (const auto& c : silent)
        EXPECT_TRUE(synthesize_speech(voice_of(c.text, c.phonemes), 48000.0f).empty()) << c.text;

    // The same word in phoneme codes speaks, and exactly as the English text does.
    const auto codes = synthesize_speech(voice_of("TAA5RNWIHK", true), 48000.0f);
    EXPECT_FALSE(codes.empty());
    EXPECT_EQ(codes, synthesize_speech(voice_of("tarnwick"), 48000.0f));
    EXPECT_EQ(synthesize_speech(voice_of("Tarnwick"), 48000.0f), synthesize_speech(voice_of("TARNWICK"), 48000.0f));

    EXPECT_TRUE(synthesize_speech(voice_of("tarnwick"), 0.0f).empty());
    EXPECT_TRUE(synthesize_speech(voice_of("tarnwick"), -48000.0f).empty());
}

TEST(SynthesizeSpeech, At22050HzTheFramesAreTheBytes) {
    const auto bytes = render_speech_bytes(voice_of("tarnwick"));
    const auto frames = speech_bytes_to_frames(bytes, 22050.0f);
    ASSERT_EQ(frames.size(), bytes.size());
    for (size_t k = 110; k + 110 < bytes.size(); ++k) ASSERT_EQ(frames[k], bytes[k] / 255.0f * 2.0f - 1.0f) << k;
}

TEST(SynthesizeSpeech, ConversionResamplesAndFades) {
    const struct {
        size_t bytes;
        float rate;
        size_t count;
        size_t fade;
    } cases[] = {
        {1000, 48000.0f, 2177, 240},  // ceil(48000 * 1000 / 22050)
        {1000, 22050.0f, 1000, 110}, {1000, 44100.0f, 2000, 220},
        {100, 48000.0f, 218, 109},  // a short sample fades over half its length
        {1, 48000.0f, 3, 1},
    };
    for (const auto& c : cases) {
        const auto frames = speech_bytes_to_frames(std::vector<uint8_t>(c.bytes, 255), c.rate);
        ASSERT_EQ(frames.size(), c.count) << c.bytes << " at " << c.rate;
        for (size_t i = 0; i < c.fade; ++i) {
            const float gain = static_cast<float>(i) / static_cast<float>(c.fade);
            EXPECT_FLOAT_EQ(frames[i], gain) << i;
            EXPECT_FLOAT_EQ(frames[c.count - 1 - i], gain) << i;
        }
        if (c.count > 2 * c.fade) {
            EXPECT_FLOAT_EQ(frames[c.fade], 1.0f);
        }
    }
    EXPECT_TRUE(speech_bytes_to_frames({}, 48000.0f).empty());
    EXPECT_TRUE(speech_bytes_to_frames({200}, 22050.0f).empty());  // one frame is too few

    // Linear interpolation between neighbouring bytes at twice the rate; all frames lie in the fades.
    const auto ramp = speech_bytes_to_frames(std::vector<uint8_t>{0, 255, 0, 255, 0, 255, 0, 255}, 44100.0f);
    ASSERT_EQ(ramp.size(), 16u);
    EXPECT_FLOAT_EQ(ramp[2], 1.0f * 2 / 8);
    EXPECT_FLOAT_EQ(ramp[3], 0.0f);
    EXPECT_FLOAT_EQ(ramp[4], -1.0f * 4 / 8);
    EXPECT_FLOAT_EQ(ramp[12], -1.0f * 3 / 8);
    EXPECT_FLOAT_EQ(ramp[13], 0.0f);
    EXPECT_FLOAT_EQ(ramp[14], 1.0f * 1 / 8);  // the last byte is held, not read past
}

TEST(SynthesizeSpeech, SpeechThatOverflowsItsFirstBufferIsRenderedAgain) {
    // Noise does not slow down with the speed, so a row of S at speed 1 outgrows the sizing pass.
    SpeechVoice v = voice_of("SSSSSSSSSS", true);
    v.speed = 1;
    SpeechState sizing;
    sizing.speed = 1;
    set_phoneme_input(sizing, v.text);
    const int32_t first_size = measure_speech(sizing);
    const auto bytes = render_speech_bytes(v);
    EXPECT_GE(bytes.size() + 1, static_cast<size_t>(first_size));
    EXPECT_FALSE(synthesize_speech(v, 48000.0f).empty());
}

TEST(SynthesizeSpeech, VoiceFieldsShapeTheSound) {
    auto rendered = [](auto change) {
        SpeechVoice v = voice_of("tarnwick");
        change(v);
        return synthesize_speech(v, 22050.0f);
    };
    const auto plain = rendered([](SpeechVoice&) {});
    const auto slow = rendered([](SpeechVoice& v) { v.speed = 144; });
    EXPECT_GT(slow.size(), plain.size() * 3 / 2);
    EXPECT_NE(rendered([](SpeechVoice& v) { v.pitch = 100; }), plain);
    EXPECT_NE(rendered([](SpeechVoice& v) { v.throat = 90; }), plain);
    EXPECT_NE(rendered([](SpeechVoice& v) { v.sing = true; }), plain);
}

// Sustained vowels put their energy where their formants are: AA high in the first formant
// band, IY low in it and high in the second; a wider mouth raises the first formant.
TEST(SynthesizeSpeech, VowelsHaveTheirFormants) {
    auto spectrum_of = [](const char* codes, int mouth) {
        SpeechVoice v = voice_of(codes, true);
        v.mouth = mouth;
        return average_spectrum(synthesize_speech(v, 22050.0f), 22050.0, 0.02);
    };
    const auto aa = spectrum_of("AA5AA5AA5AA5", 128);
    const auto iy = spectrum_of("IY5IY5IY5IY5", 128);
    EXPECT_GT(aa.share(550, 850), 0.3);  // first formant of AA near 690 Hz
    EXPECT_LT(iy.share(550, 850), 0.05);
    EXPECT_GT(iy.share(200, 500), 0.4);    // first formant of IY near 270 Hz
    EXPECT_GT(iy.share(1900, 2600), 0.1);  // second formant of IY near 2230 Hz
    EXPECT_LT(aa.share(1900, 2600), 0.02);

    const auto wide = spectrum_of("UW5UW5UW5", 200);
    const auto neutral = spectrum_of("UW5UW5UW5", 128);
    EXPECT_GT(wide.centroid(150, 1500), neutral.centroid(150, 1500) + 100.0);
}

TEST_F(SpeechWav, DefaultTextAsWavIsSpeechNotNoise) {
    const auto frames = synthesize_speech(voice_of("tarnwick"), 48000.0f);
    const auto path = dir_ / "tarnwick.wav";
    ASSERT_TRUE(write_wav_float(path, frames, 48000));
    std::vector<float> read;
    int rate = 0;
    ASSERT_TRUE(read_wav_float(path, read, rate));
    EXPECT_EQ(rate, 48000);
    ASSERT_EQ(read, frames);

    // Speech keeps its energy in the voice and formant bands; white noise would spread it
    // evenly up to 24 kHz (about 14 % between 150 and 3500 Hz).
    const auto spectrum = average_spectrum(read, 48000.0, 0.02);
    EXPECT_GT(spectrum.share(150, 3500), 0.85);
    EXPECT_LT(spectrum.share(6000, 24000), 0.03);

    // Its vowels are voiced: somewhere a window repeats with a glottal period of 2.5 to 12.5 ms.
    double best = 0.0;
    for (size_t start = 0; start + 2600 < read.size(); start += 1000)
        best = std::max(best, best_autocorrelation(read, start, 2000, 120, 600));
    EXPECT_GT(best, 0.9);

    std::mt19937 generator(7);
    std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
    std::vector<float> noise(read.size());
    for (auto& x : noise) x = uniform(generator);
    EXPECT_LT(average_spectrum(noise, 48000.0, 0.0).share(150, 3500), 0.3);
    EXPECT_LT(best_autocorrelation(noise, 0, 2000, 120, 600), 0.3);
}

}  // namespace
