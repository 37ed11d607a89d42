/*
 * Turns the phoneme list into sound. speak cuts the list into chunks, and render_chunk spreads
 * each chunk over per-frame tables of pitch, frequency and amplitude, blends the borders between
 * phonemes and plays the frames. Samples leave through output_step, whose position and previous
 * kind carry over from chunk to chunk, so the chunks join up. Frame positions are 8-bit and wrap
 * at 256. The mouth and throat tables must be set before frames are made, and measure_speech
 * repeats the same preparation to estimate the buffer size.
 */
#include "app/model/speech/speech_renderer.h"

#include <algorithm>
#include <cstdlib>

#include "app/model/speech/SpeechState.h"
#include "app/model/speech/phoneme_rules.h"
#include "app/model/speech/speech_tables.h"

namespace {

// The upper five bits of a frame's consonant flags. If one of them is set, the frame is played as
// pure noise, and together they also choose how much noise; the low three bits choose the noise
// page.
constexpr uint8_t UNVOICED_NOISE = 0xF8;
// Length of a chunk's first frame in steps, whatever the speed; later frames take the state's
// speed.
constexpr int FIRST_FRAME_STEPS = 72;

// Indices past the table read as 0, so callers may pass unusual phonemes or stresses unchecked.
template <typename T, size_t N>
T entry(const std::array<T, N>& table, size_t i) {
    return i < N ? table[i] : T{0};
}

// Bends the pitch over the last 30 frames before x, or fewer near the start. A pitch value is the
// length of a glottal pulse, so a delta of 1 lowers the voice and -1 raises it. From a level 64, a
// delta of 1 gives 65, 66 and so on up to 94.
void inflect(SpeechState& s, uint8_t x, int delta) {
    int frame = x - std::min<int>(x, 30);
    while (frame < x && s.frame_pitch[frame] == 127) ++frame;
    if (frame >= x) return;
    uint8_t value = static_cast<uint8_t>(s.frame_pitch[frame] + delta);
    s.frame_pitch[frame] = value;
    for (++frame; frame < x; ++frame) {
        if (s.frame_pitch[frame] == 255) continue;
        value = static_cast<uint8_t>(value + delta);
        s.frame_pitch[frame] = value;
    }
}

// Draws a straight line in whole numbers between start and start + width, leaving both end frames
// alone. The division's remainder is gathered in error and paid out as extra ones: from 10 with a
// delta of 7 over 4 frames come 11, 13 and 15, before the end value 17.
void interpolate(std::array<uint8_t, 256>& table, uint8_t start, int width, int delta) {
    // A width of 0 or 1 has no frames between its ends (and must not divide).
    if (width <= 1) return;
    const int step = delta / width;
    const int rest = std::abs(delta) % width;
    int error = 0;
    for (int k = 1; k < width; ++k) {
        int v = table[static_cast<uint8_t>(start + k - 1)] + step;
        error += rest;
        if (error >= width) {
            error -= width;
            if (delta < 0) {
                // A rising line gets no extra one while its value is 0, so with a step of 0 it
                // stays at 0 until its end frame.
                --v;
            } else if (static_cast<uint8_t>(v) != 0) {
                ++v;
            }
        }
        table[static_cast<uint8_t>(start + k)] = static_cast<uint8_t>(v);
    }
}

void make_frames(SpeechState& s) {
    // The first two formants' frequencies as the mouth and throat set them.
    const std::array<uint8_t, 80>* frequencies[3] = {&s.frequency_1, &s.frequency_2, &speech_frequency_3};
    const std::array<uint8_t, 80>* amplitudes[3] = {&speech_amplitude_1, &speech_amplitude_2, &speech_amplitude_3};
    uint8_t x = 0;
    for (int j = 0; j < SPEECH_CHUNK_SIZE && s.chunk_index[j] != SPEECH_END; ++j) {
        const uint8_t p = s.chunk_index[j];
        // Punctuation bends the frames already laid down before it, so this comes before its own
        // frames are written.
        if (p == speech_phoneme::PERIOD) inflect(s, x, 1);
        if (p == speech_phoneme::QUESTION) inflect(s, x, -1);
        const uint8_t pitch =
            static_cast<uint8_t>(s.pitch + entry(speech_stress_pitch_offsets, s.chunk_stress[j] + 1u));
        // A length of 0 fills all 256 slots and brings x back to where it was.
        const int frames = s.chunk_length[j] == 0 ? 256 : s.chunk_length[j];
        for (int k = 0; k < frames; ++k, ++x) {
            for (int n = 0; n < 3; ++n) {
                s.frame_frequency[n][x] = entry(*frequencies[n], p);
                s.frame_amplitude[n][x] = entry(*amplitudes[n], p);
            }
            s.frame_flags[x] = entry(speech_sampled_consonant_flags, p);
            s.frame_pitch[x] = pitch;
        }
    }
}

// Smooths each border between two phonemes. It reads the flat values make_frames wrote, starting a
// frames before the border and ending b frames after it.
void make_transitions(SpeechState& s) {
    uint8_t boundary = 0;
    for (int j = 0; j + 1 < SPEECH_CHUNK_SIZE && s.chunk_index[j] != SPEECH_END; ++j) {
        const uint8_t here = s.chunk_index[j];
        const uint8_t next = s.chunk_index[j + 1];
        boundary = static_cast<uint8_t>(boundary + s.chunk_length[j]);
        if (next == SPEECH_END) break;

        const uint8_t rank_here = entry(speech_blend_rank, here);
        const uint8_t rank_next = entry(speech_blend_rank, next);
        // The phoneme of the higher rank sets both sides of the blend; of equal ranks, each sets its own.
        const uint8_t a =
            rank_here < rank_next ? entry(speech_blend_in_length, next) : entry(speech_blend_out_length, here);
        const uint8_t b =
            rank_here > rank_next ? entry(speech_blend_in_length, here) : entry(speech_blend_out_length, next);
        const uint8_t start = static_cast<uint8_t>(boundary - a);
        const uint8_t end = static_cast<uint8_t>(boundary + b);
        const uint8_t width = static_cast<uint8_t>(a + b);
        // Skips blends of 0 or 1 frames, and also those of 130 or more, whose width less 2 turns
        // negative as a signed byte.
        if (static_cast<int8_t>(width - 2) < 0) continue;

        // Pitch changes over half of each phoneme rather than over the blend lengths, so lengths
        // of 10 and 8 give 5 + 4 = 9 frames.
        const int half_here = s.chunk_length[j] / 2;
        const int half_next = s.chunk_length[j + 1] / 2;
        const auto pitch_delta = static_cast<int8_t>(s.frame_pitch[static_cast<uint8_t>(boundary + half_next)] -
                                                     s.frame_pitch[static_cast<uint8_t>(boundary - half_here)]);
        interpolate(s.frame_pitch, start, half_here + half_next, pitch_delta);
        for (auto* formants : {&s.frame_frequency, &s.frame_amplitude})
            for (std::array<uint8_t, 256>& table : *formants)
                interpolate(table, start, width, static_cast<int8_t>(table[end] - table[start]));
    }
}

// A byte of noise from its top bit down: a set bit is a step of kind `on` at `high`, a clear one
// of kind `off` at `low`.
void noise_byte(SpeechState& s, uint8_t byte, int on, uint8_t high, int off, uint8_t low) {
    for (int bit = 7; bit >= 0; --bit) {
        if ((byte >> bit) & 1)
            output_step(s, on, {high, high, high, high, high});
        else
            output_step(s, off, {low, low, low, low, low});
    }
}

void render_noise(SpeechState& s, uint8_t flags, uint8_t frame) {
    // The low three bits count pages from 1, so 0, 6 and 7 play nothing.
    const int page = (flags & 7) - 1;
    if (page < 0 || page >= 5) return;
    const uint8_t* bits = speech_noise_bits.data() + 256 * page;
    if (flags & UNVOICED_NOISE) {
        const uint8_t level = static_cast<uint8_t>((speech_sampled_consonant_levels[page] & 0x0F) * 16);
        // The upper bits set the starting byte, and the page is played from there to its end: 0x80
        // starts at byte 127 and plays 129 bytes.
        for (int byte = (flags & UNVOICED_NOISE) ^ 0xFF; byte < 256; ++byte) noise_byte(s, bits[byte], 2, 80, 1, level);
        return;
    }
    // Voiced noise grows with the pulse length, so a pitch of 64 gives 5 bytes. The read position
    // carries on from pulse to pulse within a chunk and wraps inside the page.
    const int count = s.frame_pitch[frame] / 16 + 1;
    for (int n = 0; n < count; ++n) noise_byte(s, bits[s.voiced_noise_position++], 3, 160, 4, 96);
}

// The third formant's wave: -112 on the first half of its period, 112 on the second.
int rectangle(uint8_t phase) { return phase < 128 ? -112 : 112; }

// The sum of the three formants: two sines and the rectangle.
void formant_step(SpeechState& s, uint8_t frame, const std::array<uint8_t, 3>& phase) {
    std::array<uint8_t, 5> values;
    // The five values sample the wave at quarters of one step's phase advance. A frequency of 20
    // gives offsets 0, 5, 10, 15 and 20, the last being where the next step begins at the same
    // frequency.
    for (int k = 0; k < 5; ++k) {
        int sum = 0;
        for (int n = 0; n < 3; ++n) {
            const auto at = static_cast<uint8_t>(phase[n] + k * s.frame_frequency[n][frame] / 4);
            sum += (s.frame_amplitude[n][frame] & 0x0F) * (n < 2 ? speech_sine[at] : rectangle(at));
        }
        // Kept to 8 bits: loud frames wrap around rather than clip.
        values[k] = static_cast<uint8_t>(128 + sum / 32);
    }
    output_step(s, 0, values);
}

// Plays the frames step by step with three counters: steps_left times the frame, pulse the glottal
// pulse, and window the first three quarters of that pulse. A pulse of 64 has a window of 48.
// Restarting the phases at each pulse is what gives the voice its pitch.
void play_frames(SpeechState& s, uint8_t frames_to_play) {
    uint8_t frame = 0;
    uint8_t steps_left = FIRST_FRAME_STEPS;
    uint8_t pulse = s.frame_pitch[0];
    uint8_t window = static_cast<uint8_t>(pulse - pulse / 4);
    std::array<uint8_t, 3> phase{};
    for (;;) {
        const uint8_t flags = s.frame_flags[frame];
        if (flags & UNVOICED_NOISE) {
            render_noise(s, flags, frame);
            // Unvoiced noise uses up two frames at once, whatever the speed.
            frame = static_cast<uint8_t>(frame + 2);
            if (frames_to_play == 2) return;
            frames_to_play = static_cast<uint8_t>(frames_to_play - 2);
            steps_left = s.speed;
            pulse = 1;  // the noise ends the glottal pulse
        } else {
            formant_step(s, frame, phase);
            if (--steps_left == 0) {
                ++frame;
                if (frames_to_play == 1) return;
                --frames_to_play;
                steps_left = s.speed;
            }
        }
        // The next glottal pulse: when this one ends, or when its window closes on a frame with
        // noise, after that noise.
        const bool noise = pulse != 1 && window == 1 && flags != 0;
        if (--pulse == 0 || noise) {
            if (noise) render_noise(s, flags, frame);
            // Pitch is read just here, at the start of a pulse, so a change between frames waits
            // for the next pulse.
            pulse = s.frame_pitch[frame];
            window = static_cast<uint8_t>(pulse - pulse / 4);
            phase = {};
            continue;
        }
        --window;
        // One by one: as a loop over the three, the compiler keeps the phases in memory.
        phase[0] = static_cast<uint8_t>(phase[0] + s.frame_frequency[0][frame]);
        phase[1] = static_cast<uint8_t>(phase[1] + s.frame_frequency[1][frame]);
        phase[2] = static_cast<uint8_t>(phase[2] + s.frame_frequency[2][frame]);
    }
}

}  // namespace

// A factor of 128 leaves the value as it is, apart from clearing its lowest bit; a factor of 160
// turns 20 into 25 and then 24.
uint8_t scale_formant(uint8_t factor, uint8_t value) { return static_cast<uint8_t>((factor * value / 128) & 0xFE); }

// Works from the constant tables rather than the current ones, so repeated calls do not add up.
// Phonemes outside the two ranges keep their standard frequencies.
void set_mouth_throat(SpeechState& s, uint8_t mouth, uint8_t throat) {
    auto apply = [&](size_t p) {
        s.frequency_1[p] = scale_formant(mouth, speech_mouth_values[p]);
        s.frequency_2[p] = scale_formant(throat, speech_throat_values[p]);
    };
    for (size_t p = 5; p <= 29; ++p) apply(p);
    for (size_t p = 48; p <= 53; ++p) apply(p);
}

void output_step(SpeechState& s, int kind, const std::array<uint8_t, 5>& values) {
    // The advance depends on the change from one kind of step to the next and is counted in
    // fiftieths of a sample, so fractions are not lost between steps.
    s.output_position += speech_output_step_table[s.previous_output_kind * 5 + kind];
    s.previous_output_kind = kind;
    const int64_t i = s.output_position / 50;
    // The position has moved on even if these writes are dropped, which is how a caller learns how
    // much room was needed.
    for (int k = 0; k < 5; ++k)
        if (i + k >= 0 && i + k < s.output_size) s.output[i + k] = values[k];
}

void render_chunk(SpeechState& s) {
    if (s.chunk_index[0] == SPEECH_END) return;
    s.voiced_noise_position = 0;
    make_frames(s);
    make_transitions(s);
    uint8_t frames_to_play = 0;
    for (int j = 0; j < SPEECH_CHUNK_SIZE && s.chunk_index[j] != SPEECH_END; ++j)
        frames_to_play = static_cast<uint8_t>(frames_to_play + s.chunk_length[j]);
    for (int x = 0; x < 256; ++x) {
        // Unless singing, half the first formant's frequency comes off the pitch, so 64 with 18
        // becomes 55. This waits until the blends are done, so it follows the blended frequency.
        if (!s.sing) s.frame_pitch[x] = static_cast<uint8_t>(s.frame_pitch[x] - s.frame_frequency[0][x] / 2);
        for (std::array<uint8_t, 256>& a : s.frame_amplitude) a[x] = entry(speech_amplitude_rescale, a[x]);
    }
    play_frames(s, frames_to_play);
}

bool speak(SpeechState& s) {
    set_mouth_throat(s, s.mouth, s.throat);
    if (!prepare_phonemes(s)) return false;
    int count = 0;
    // Ends the chunk, plays it and starts an empty one. An empty chunk, as after a break at the
    // very end, is dropped by render_chunk.
    auto flush = [&] {
        s.chunk_index[count] = SPEECH_END;
        render_chunk(s);
        count = 0;
    };
    for (int pos = 0; pos < 256; ++pos) {
        const uint8_t p = s.phoneme_index[pos];
        // Pauses have done their work in the phoneme passes and are not played.
        if (p == speech_phoneme::PAUSE) continue;
        if (p == SPEECH_END) break;
        if (p == SPEECH_BREAK) {
            flush();
            continue;
        }
        s.chunk_index[count] = p;
        s.chunk_stress[count] = s.stress[pos];
        s.chunk_length[count] = s.length[pos];
        // A breath group with more phonemes than a chunk holds goes on in a new chunk.
        if (++count == SPEECH_CHUNK_SIZE - 1) flush();
    }
    flush();
    return true;
}

// Estimates the size from the summed lengths: a total of 100 at speed 72 gives 7200 * 4.8 + 1024 =
// 35584 bytes. The real output may differ, so render_speech_bytes compares the two.
int32_t measure_speech(SpeechState& s) {
    set_mouth_throat(s, s.mouth, s.throat);
    if (!prepare_phonemes(s)) return 1024;
    int total = 0;
    for (int pos = 0; pos < 256 && s.phoneme_index[pos] != SPEECH_END; ++pos) total += s.length[pos];
    return static_cast<int32_t>(static_cast<float>(s.speed * total) * 4.8f) + 1024;
}
