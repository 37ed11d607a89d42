/*
 * Turns a voice's settings and text into float samples at the rate the caller wants. The text is
 * prepared once to estimate the size, then rendered into bytes, with a second pass if the buffer
 * was too small, and the bytes are finally resampled. Each pass builds a new SpeechState, so a
 * retry starts from the same conditions as the first attempt.
 */
#include "app/model/speech/synthesize_speech.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/model/speech/SpeechState.h"
#include "app/model/speech/phoneme_rules.h"
#include "app/model/speech/speech_renderer.h"
#include "app/model/speech/text_to_phonemes.h"

namespace {

void set_input(SpeechState& state, const SpeechVoice& voice) {
    if (voice.phonemes) {
        set_phoneme_input(state, std::string_view(voice.text).substr(0, 1023));
        return;
    }
    // The bracket is added after the cut, so a long text cannot lose it.
    std::string buffer = voice.text.substr(0, 1022) + "[";
    text_to_phonemes(buffer);
    set_phoneme_input(state, buffer);
}

std::unique_ptr<SpeechState> make_state(const SpeechVoice& voice) {
    auto state = std::make_unique<SpeechState>();
    state->speed = static_cast<uint8_t>(voice.speed);
    state->pitch = static_cast<uint8_t>(voice.pitch);
    state->mouth = static_cast<uint8_t>(voice.mouth);
    state->throat = static_cast<uint8_t>(voice.throat);
    state->sing = voice.sing ? 1 : 0;
    set_input(*state, voice);
    return state;
}

// Renders into a zeroed buffer of the given size; returns the number of samples written.
int64_t render_pass(const SpeechVoice& voice, std::vector<uint8_t>& buffer, int32_t size) {
    buffer.assign(static_cast<size_t>(size), 0);
    auto state = make_state(voice);
    state->output = buffer.data();
    state->output_size = size;
    // The result can be ignored: if the input does not parse, the output position stays 0 and the
    // pass reports no samples.
    speak(*state);
    return state->output_position / 50;
}

}  // namespace

std::vector<uint8_t> render_speech_bytes(const SpeechVoice& voice) {
    if (voice.text.empty()) return {};
    const int32_t size = measure_speech(*make_state(voice));
    std::vector<uint8_t> buffer;
    int64_t n = render_pass(voice, buffer, size);
    // Reaching the end of the buffer means that samples may have been dropped. The count is still
    // complete, so the second size is taken from it, with 1024 bytes to spare.
    if (n + 1 >= size) {
        const int64_t retry = n + 1024;
        if (retry > INT32_MAX) return {};
        n = render_pass(voice, buffer, static_cast<int32_t>(retry));
        if (n + 1 >= static_cast<int64_t>(buffer.size())) return {};
    }
    buffer.resize(static_cast<size_t>(n));
    return buffer;
}

// Resamples by linear interpolation and maps bytes 0 to 255 onto -1 to 1. An unusable rate, or a
// result under two frames, gives an empty vector.
std::vector<float> speech_bytes_to_frames(const std::vector<uint8_t>& bytes, float sample_rate) {
    if (!(sample_rate > 0.0f) || !std::isfinite(sample_rate)) return {};
    const int64_t n = static_cast<int64_t>(bytes.size());
    const double count_exact =
        std::ceil(static_cast<double>(sample_rate) * static_cast<double>(n) / SPEECH_RENDER_RATE);
    if (count_exact < 2.0) return {};
    const auto count = static_cast<size_t>(count_exact);

    // Rates below 1 truncate to 0, which must not reach the division.
    int output_rate = static_cast<int>(sample_rate);
    if (output_rate == 0) output_rate = SPEECH_RENDER_RATE;
    const double step = static_cast<double>(SPEECH_RENDER_RATE) / output_rate;
    auto to_float = [&](int64_t j) { return bytes[static_cast<size_t>(j)] / 255.0f * 2.0f - 1.0f; };

    std::vector<float> frames(count, 0.0f);
    double position = 0.0;
    bool finished = n == 0;
    for (size_t k = 0; k < count && !finished; ++k) {
        const auto j = static_cast<int64_t>(position);
        // The last byte has no successor and is paired with itself.
        const int64_t j1 = j + 1 < n ? j + 1 : j;
        const float s = to_float(j);
        frames[k] = s + (to_float(j1) - s) * static_cast<float>(position - static_cast<double>(j));
        position += step;
        // Frames left over once the bytes run out stay at 0.
        if (static_cast<int64_t>(position) >= n) finished = true;
    }

    // Fades both ends over 5 ms, which is 220 frames at 44100 Hz. The limit of half the length
    // keeps the two ramps from overlapping.
    const size_t fade = std::min(static_cast<size_t>(static_cast<double>(sample_rate) * 0.005), count / 2);
    for (size_t i = 0; i < fade; ++i) {
        const float gain = static_cast<float>(i) / static_cast<float>(fade);
        frames[i] *= gain;
        frames[count - 1 - i] *= gain;
    }
    return frames;
}

std::vector<float> synthesize_speech(const SpeechVoice& voice, float sample_rate) {
    return speech_bytes_to_frames(render_speech_bytes(voice), sample_rate);
}
