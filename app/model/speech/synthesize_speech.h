#pragma once
// Text to speech: the whole synthesis, from a text and a voice to float frames at a sample rate.
#include <cstdint>
#include <string>
#include <vector>

// What the synthesiser reads of a speech generator.
struct SpeechVoice {
    std::string text;
    bool phonemes = false;  // the text is phoneme codes, not English
    int speed = 72;
    int pitch = 64;
    int mouth = 128;
    int throat = 128;
    bool sing = false;
};

inline constexpr int SPEECH_RENDER_RATE = 22050;

// The speech as unsigned 8-bit samples at 22050 Hz. Empty when the text is empty or does not
// parse, or when the speech does not fit its buffer twice.
std::vector<uint8_t> render_speech_bytes(const SpeechVoice& voice);

// The rendered bytes at sample_rate, linearly resampled and faded in and out over 5 ms.
// Empty when fewer than two frames result.
std::vector<float> speech_bytes_to_frames(const std::vector<uint8_t>& bytes, float sample_rate);

// Both steps; empty where the generator falls back to silence.
std::vector<float> synthesize_speech(const SpeechVoice& voice, float sample_rate);
