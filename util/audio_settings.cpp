/*
 * Takes the sketch's wishes for audio and passes later requests on to the audio subsystem. Every
 * audio() overload refuses once settings are finished, then switches audio on in config and fills
 * default_audio_unit_info. Starting, stopping and creating units go through function pointers in
 * subsystem_audio and do nothing where these are null. The getters read default_audio_device
 * instead of the stored wishes, so they tell what the device holds.
 */
#include "util/audio_settings.h"

#include <atomic>

#include "audio/AudioUnitInfo.h"
#include "runtime/OstrelSettings.h"
#include "runtime/Subsystem.h"
#include "runtime/logging.h"

namespace ostrel {

namespace {

// True means the caller must return at once, before it touches config or the default description.
// Unlike the getters' warning, this one is repeated on each late call.
bool refuse_late_audio() {
    if (!settings_finished()) return false;
    warning("`audio()` must be called before or within `settings()`.");
    return true;
}

// The casts do no range check: channel counts are kept as signed 8-bit numbers, so only -128 to
// 127 survive unchanged.
void store_numbers(int input_channels, int output_channels, int sample_rate, int buffer_size, bool threaded) {
    AudioUnitInfo& info = default_audio_unit_info;
    info.input_channels = static_cast<int8_t>(input_channels);
    info.output_channels = static_cast<int8_t>(output_channels);
    info.sample_rate = static_cast<uint32_t>(sample_rate);
    info.buffer_size = static_cast<uint32_t>(buffer_size);
    info.threaded = threaded;
}

// The member pointer picks both the field and the return type. An early call warns but still
// reads; without a default device the result is 0. Because exchange() sets the flag and returns
// its old value in one step, threads calling together produce one warning.
template <typename T>
T from_default_device(const char* getter, std::atomic<bool>& warned, T AudioUnitInfo::*field) {
    if (!settings_finished() && !warned.exchange(true)) {
        warning("'", getter, "' :: ", "only call function after `settings()` e.g in `setup()` or later");
    }
    return default_audio_device != nullptr ? default_audio_device->*field : T{};
}

// One flag per getter, so a warning about one does not silence the others.
std::atomic<bool> warned_sample_rate{false};
std::atomic<bool> warned_input_channels{false};
std::atomic<bool> warned_output_channels{false};
std::atomic<bool> warned_buffer_size{false};

}  // namespace

void audio(int input_channels, int output_channels, int sample_rate, int buffer_size, int input_device_id,
           int output_device_id, bool threaded) {
    if (refuse_late_audio()) return;
    config.enable_audio(true);
    store_numbers(input_channels, output_channels, sample_rate, buffer_size, threaded);
    default_audio_unit_info.input_device_id = input_device_id;
    default_audio_unit_info.output_device_id = output_device_id;
}

void audio(int input_channels, int output_channels, int sample_rate, int buffer_size,
           const std::string& input_device_name, const std::string& output_device_name, bool threaded) {
    if (refuse_late_audio()) return;
    config.enable_audio(true);
    store_numbers(input_channels, output_channels, sample_rate, buffer_size, threaded);
    // Both ids are overwritten, so numbers from an earlier audio() call cannot outlive the switch
    // to names.
    default_audio_unit_info.input_device_id = -2;
    default_audio_unit_info.input_device_name = input_device_name;
    default_audio_unit_info.output_device_id = -2;
    default_audio_unit_info.output_device_name = output_device_name;
}

void audio(const AudioUnitInfo& description) {
    if (refuse_late_audio()) return;
    config.enable_audio(true);
    // A caller may edit default_audio_unit_info and pass it in; there is then nothing to copy.
    if (&description != &default_audio_unit_info) default_audio_unit_info.copy_description_from(description);
}

// The hook itself can still receive null, when no unit is given and no default device exists.
void audio_start(AudioUnitInfo* unit) {
    if (subsystem_audio == nullptr || subsystem_audio->start_audio == nullptr) return;
    subsystem_audio->start_audio(unit != nullptr ? unit : default_audio_device);
}

void audio_stop(AudioUnitInfo* unit) {
    if (subsystem_audio == nullptr || subsystem_audio->stop_audio == nullptr) return;
    subsystem_audio->stop_audio(unit != nullptr ? unit : default_audio_device);
}

AudioUnitInfo* createAudio(const AudioUnitInfo* description) {
    if (subsystem_audio == nullptr || subsystem_audio->create_audio == nullptr) return nullptr;
    return subsystem_audio->create_audio(description);
}

uint32_t get_audio_sample_rate() {
    return from_default_device("get_audio_sample_rate", warned_sample_rate, &AudioUnitInfo::sample_rate);
}

uint8_t get_audio_input_channels() {
    return static_cast<uint8_t>(
        from_default_device("get_audio_input_channels", warned_input_channels, &AudioUnitInfo::input_channels));
}

uint8_t get_audio_output_channels() {
    return static_cast<uint8_t>(
        from_default_device("get_audio_output_channels", warned_output_channels, &AudioUnitInfo::output_channels));
}

uint32_t get_audio_buffer_size() {
    return from_default_device("get_audio_buffer_size", warned_buffer_size, &AudioUnitInfo::buffer_size);
}

}  // namespace ostrel
