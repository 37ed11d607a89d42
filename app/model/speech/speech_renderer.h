#pragma once
// The formant renderer: the phoneme list to unsigned 8-bit samples at 22050 Hz.
#include <array>
#include <cstdint>

struct SpeechState;

// Prepares the phoneme list of the state's input and returns the byte buffer size that the
// rendering pass needs (1,024 when the input does not parse).
int32_t measure_speech(SpeechState& state);

// Renders the state's input into its output buffer; false (nothing rendered) when it does not parse.
bool speak(SpeechState& state);

void set_mouth_throat(SpeechState& state, uint8_t mouth, uint8_t throat);
uint8_t scale_formant(uint8_t factor, uint8_t value);

// Renders the chunk lists (ended by 255) and carries the output position on.
void render_chunk(SpeechState& state);

// Writes the five values at output position / 50 onwards, after advancing the position by the
// step table's entry for the previous and this kind.
void output_step(SpeechState& state, int kind, const std::array<uint8_t, 5>& values);
