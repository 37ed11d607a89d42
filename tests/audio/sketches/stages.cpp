// What the audio settings functions do in each stage: getters warn once when called too early,
// `audio()` refuses from `setup()` on, and start and stop reach the default unit.
#include "ostrel.h"

void settings() {
    ostrel::verbose_startup = false;
    const uint32_t rate = ostrel::get_audio_sample_rate();
    const uint32_t again = ostrel::get_audio_sample_rate();
    const uint32_t buffer = ostrel::get_audio_buffer_size();
    ostrel::console("in settings: rate ", rate, ", again ", again, ", buffer ", buffer);
    ostrel::audio(0, 2, 44100, 128, "", "", true);
    ostrel::config.enable_events(false);
}

void setup() {
    ostrel::audio(1, 1, 22050, 64, -1, -1, true);
    ostrel::console("in setup: ", ostrel::get_audio_sample_rate(), " Hz, ", ostrel::get_audio_buffer_size(),
                    " frames, ", static_cast<int>(ostrel::get_audio_output_channels()), " outputs, ",
                    static_cast<int>(ostrel::get_audio_input_channels()), " inputs");
    ostrel::audio_stop(nullptr);
    ostrel::audio_start(nullptr);
    ostrel::AudioUnitInfo stranger;
    stranger.input_device_name = "nowhere";
    stranger.output_device_name = "nothing";
    ostrel::audio_start(&stranger);
    ostrel::exit();
}
