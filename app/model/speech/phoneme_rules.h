#pragma once
// Phoneme codes to the phoneme list the renderer plays: parsing, the phoneme rules, stress,
// lengths, stop consonants and breath groups.
#include <cstdint>
#include <string_view>

struct SpeechState;

// Phoneme indices the passes refer to by name.
namespace speech_phoneme {
inline constexpr uint8_t PAUSE = 0;
inline constexpr uint8_t PERIOD = 1;
inline constexpr uint8_t QUESTION = 2;
inline constexpr uint8_t IY = 5;
inline constexpr uint8_t AA = 9;
inline constexpr uint8_t AX = 13;
inline constexpr uint8_t UX = 16;
inline constexpr uint8_t RX = 18;
inline constexpr uint8_t LX = 19;
inline constexpr uint8_t WX = 20;
inline constexpr uint8_t YX = 21;
inline constexpr uint8_t R = 23;
inline constexpr uint8_t L = 24;
inline constexpr uint8_t M = 27;
inline constexpr uint8_t N = 28;
inline constexpr uint8_t DX = 30;
inline constexpr uint8_t Q = 31;
inline constexpr uint8_t S = 32;
inline constexpr uint8_t H = 36;  // "/H"
inline constexpr uint8_t X = 37;  // "/X"
inline constexpr uint8_t Z = 38;
inline constexpr uint8_t CH = 42;
inline constexpr uint8_t CH_PART = 43;
inline constexpr uint8_t J = 44;
inline constexpr uint8_t J_PART = 45;
inline constexpr uint8_t EY = 48;
inline constexpr uint8_t AW = 51;
inline constexpr uint8_t UW = 53;
inline constexpr uint8_t B = 54;
inline constexpr uint8_t D = 57;
inline constexpr uint8_t G = 60;
inline constexpr uint8_t GX = 63;
inline constexpr uint8_t P = 66;
inline constexpr uint8_t T = 69;
inline constexpr uint8_t K = 72;
inline constexpr uint8_t KX = 75;
inline constexpr uint8_t UL = 78;
inline constexpr uint8_t UM = 79;
inline constexpr uint8_t UN = 80;
}  // namespace speech_phoneme

// Keeps at most 254 characters of the text (up to its first NUL) and ends them with 155.
void set_phoneme_input(SpeechState& state, std::string_view text);

// Runs every pass in order; false when the input holds something that is no phoneme code.
bool prepare_phonemes(SpeechState& state);

// The first two passes, which tests also run alone.
bool parse_phonemes(SpeechState& state);
void apply_phoneme_rules(SpeechState& state);
