// Rates and block sizes out of range are clamped: for the default unit and for one made later.
#include "ostrel.h"

void settings() {
    ostrel::verbose_startup = false;
    ostrel::audio(0, 2, 8000, 16, -1, -1, true);
    ostrel::config.enable_events(false);
}

void setup() {
    ostrel::console("default unit: ", ostrel::get_audio_sample_rate(), " Hz, ", ostrel::get_audio_buffer_size(),
                    " frames");
    ostrel::AudioUnitInfo description;
    description.input_channels = 0;
    description.output_channels = 2;
    description.sample_rate = 200000;
    description.buffer_size = 10000;
    const ostrel::AudioUnitInfo* unit = ostrel::createAudio(&description);
    ostrel::console("second unit ", unit->unit_id, ": ", unit->sample_rate, " Hz, ", unit->buffer_size, " frames");
    ostrel::exit();
}
