#pragma once
// Asking for audio in `settings()` and learning in `setup()` what the default unit got.

#include <cstdint>
#include <string>

namespace ostrel {

struct AudioUnitInfo;

void audio(int input_channels, int output_channels, int sample_rate, int buffer_size, int input_device_id,
           int output_device_id, bool threaded);
// Both devices are found by name prefix (device id -2).
void audio(int input_channels, int output_channels, int sample_rate, int buffer_size,
           const std::string& input_device_name, const std::string& output_device_name, bool threaded);
void audio(const AudioUnitInfo& description);

// A null unit means `default_audio_device`.
void audio_start(AudioUnitInfo* unit = nullptr);
void audio_stop(AudioUnitInfo* unit = nullptr);
AudioUnitInfo* createAudio(const AudioUnitInfo* description);

uint32_t get_audio_sample_rate();
uint8_t get_audio_input_channels();
uint8_t get_audio_output_channels();
uint32_t get_audio_buffer_size();

}  // namespace ostrel
