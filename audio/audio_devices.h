#pragma once
// The device lists of one direction, device selection by index or name prefix, and the device
// report printed when the audio record starts.

#include <cstdint>
#include <string>
#include <vector>

namespace ostrel {

// Fields 1 to 13 match `AudioUnitInfo`; a recording device fills only the input side, a playback
// device only the output side.
struct AudioDeviceInfo {
    uint8_t flag = 1;
    uint32_t sample_rate = 0;
    float* input_buffer = nullptr;
    int8_t input_channels = 0;
    float* output_buffer = nullptr;
    int8_t output_channels = 0;
    uint32_t buffer_size = static_cast<uint32_t>(-1);
    int32_t unit_id = -4;
    int32_t input_device_id = -1;
    std::string input_device_name;
    int32_t output_device_id = -1;
    std::string output_device_name;
    bool threaded = true;
    int32_t sdl_device_id = 0;
};

// Appends the devices whose format can be read, in the order of `ids`.
void collect_audio_devices(std::vector<AudioDeviceInfo>& list, int32_t count, const uint32_t* ids, bool recording);

// -2 selects by name prefix, 0 or more by index into `list`; anything else, or a miss, answers
// `default_id`.
int32_t find_audio_device_id(const std::vector<AudioDeviceInfo>& list, int32_t selector, const std::string& name,
                             bool recording, int32_t default_id);

std::vector<AudioDeviceInfo> print_audio_info();
void print_audio_device_info(const AudioDeviceInfo& device, int index);

// The recording (true) or playback devices SDL lists now.
std::vector<AudioDeviceInfo> list_audio_devices(bool recording);

// The default audio device's sample rate, or 0 when there is none. Filled in by the audio
// device code; while it is null there is no device.
extern unsigned int (*default_device_sample_rate)();

}  // namespace ostrel
