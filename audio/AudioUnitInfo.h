#pragma once
// An audio unit: as a description, what a sketch asks for (any value may be DEFAULT); as a live
// unit, the same record after the audio record has resolved it and attached its sample blocks.
// Blocks are interleaved 32-bit floats: frame f, channel c at index f x channels + c.

#include <cstdint>
#include <string>
#include <vector>

namespace ostrel {

// Take the value from the device: 0xFF in the 8-bit channel counts, 0xFFFFFFFF in the unsigned fields.
constexpr int DEFAULT = -1;

struct AudioUnitInfo {
    uint8_t flag = 1;
    uint32_t sample_rate = static_cast<uint32_t>(DEFAULT);
    float* input_buffer = nullptr;
    int8_t input_channels = DEFAULT;
    float* output_buffer = nullptr;
    int8_t output_channels = DEFAULT;
    uint32_t buffer_size = static_cast<uint32_t>(DEFAULT);
    int32_t unit_id = -4;
    int32_t input_device_id = DEFAULT;
    std::string input_device_name;
    int32_t output_device_id = DEFAULT;
    std::string output_device_name;
    bool threaded = true;
    std::vector<float> input_samples;
    std::vector<float> output_samples;

    AudioUnitInfo() = default;
    // Copies the description (the buffer pointers as they stand), never the sample stores.
    AudioUnitInfo(const AudioUnitInfo& other);
    AudioUnitInfo& operator=(const AudioUnitInfo&) = delete;

    void copy_description_from(const AudioUnitInfo& other);
    void allocate_buffers();
    void copy_input_to_output();
};

void interleave_stereo(const float* left, const float* right, float* interleaved, uint64_t frames);
void deinterleave_stereo(float* left, float* right, const float* interleaved, uint64_t frames);

// Filled by `audio()`, read once by start-up when it creates `default_audio_device`.
inline AudioUnitInfo default_audio_unit_info;

// Hands the SDL audio record's factory and the default unit description to start-up. Every file
// that sees this header refers to it, so the audio record is linked into every sketch.
bool install_default_audio_record();
inline const bool default_audio_record_installed = install_default_audio_record();

}  // namespace ostrel
