#pragma once
// The working data of one speech synthesis pass. Built afresh for every pass, so a synthesis keeps
// nothing between calls and any number of them may run at once.
#include <array>
#include <cstdint>

#include "app/model/speech/speech_tables.h"

// Codes in the phoneme list besides the phoneme indices 0 to 80.
inline constexpr uint8_t SPEECH_BREAK = 254;
inline constexpr uint8_t SPEECH_END = 255;
// End of the reciter's output and of the phoneme input.
inline constexpr uint8_t SPEECH_END_OF_PHONEMES = 155;

inline constexpr int SPEECH_CHUNK_SIZE = 60;

struct SpeechState {
    SpeechState() : frequency_1(speech_frequency_1), frequency_2(speech_frequency_2) {}

    // Rewritten by set_mouth_throat; every other table is the constant data.
    std::array<uint8_t, 80> frequency_1;
    std::array<uint8_t, 80> frequency_2;

    int previous_output_kind = 0;

    // Unsigned 8-bit samples at 22050 Hz; writes outside the buffer are dropped.
    uint8_t* output = nullptr;
    int32_t output_size = 0;

    std::array<uint8_t, 256> input{};

    uint8_t speed = 72;
    uint8_t pitch = 64;
    uint8_t mouth = 128;
    uint8_t throat = 128;
    int32_t sing = 0;

    // Slot 255 is a guard that always holds SPEECH_END.
    std::array<uint8_t, 256> stress{};
    std::array<uint8_t, 256> length{};
    std::array<uint8_t, 256> phoneme_index{};

    std::array<uint8_t, SPEECH_CHUNK_SIZE> chunk_index{};
    std::array<uint8_t, SPEECH_CHUNK_SIZE> chunk_stress{};
    std::array<uint8_t, SPEECH_CHUNK_SIZE> chunk_length{};

    // In fiftieths of a sample at 22050 Hz. 64-bit so that pathological input cannot overflow it.
    int64_t output_position = 0;

    // Indexed by 8-bit frame positions, so no index can leave them; the three formants' apart.
    std::array<uint8_t, 256> frame_pitch{};
    std::array<std::array<uint8_t, 256>, 3> frame_frequency{};
    std::array<std::array<uint8_t, 256>, 3> frame_amplitude{};
    std::array<uint8_t, 256> frame_flags{};

    uint8_t voiced_noise_position = 0;
};
