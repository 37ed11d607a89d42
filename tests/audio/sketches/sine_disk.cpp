// A threaded 440 Hz sine through SDL's disk driver: the file the driver writes is not silent and
// its strongest frequency is 440 Hz.
#include <SDL3/SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "ostrel.h"

namespace {
std::chrono::steady_clock::time_point start;
std::filesystem::path folder;
SDL_AudioSpec device{};
double phase = 0.0;
uint32_t rate_in_setup = 0;
}  // namespace

void settings() {
    folder = std::filesystem::temp_directory_path() / ("ostrel_sine_disk_" + std::to_string(SDL_GetTicksNS()));
    std::filesystem::create_directories(folder);
    // A relative file name keeps the driver's own report free of the temporary folder's name.
    std::filesystem::current_path(folder);
    SDL_SetHintWithPriority(SDL_HINT_AUDIO_DRIVER, "disk", SDL_HINT_OVERRIDE);
    SDL_SetHintWithPriority(SDL_HINT_AUDIO_DISK_OUTPUT_FILE, "out.raw", SDL_HINT_OVERRIDE);
    ostrel::audio(0, 2, 48000, 512, -1, -1, true);
    ostrel::config.enable_events(false);
}

void setup() {
    rate_in_setup = ostrel::get_audio_sample_rate();
    ostrel::console("setup: sample rate ", rate_in_setup, ", buffer size ", ostrel::get_audio_buffer_size());
    SDL_GetAudioDeviceFormat(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &device, nullptr);
    start = std::chrono::steady_clock::now();
}

void audioEvent(ostrel::AudioUnitInfo& unit) {
    const double step = 2.0 * M_PI * 440.0 / unit.sample_rate;
    for (uint32_t f = 0; f < unit.buffer_size; ++f) {
        const auto s = static_cast<float>(0.5 * std::sin(phase));
        phase = std::fmod(phase + step, 2.0 * M_PI);
        for (int c = 0; c < unit.output_channels; ++c) unit.output_buffer[f * unit.output_channels + c] = s;
    }
}

void draw() {
    // Ends once the driver has written a fair stretch of sound; a loaded machine may take longer
    // than the same stretch of wall-clock time, so the size decides, with a generous cap.
    std::error_code ec;
    const auto written = std::filesystem::file_size(folder / "out.raw", ec);
    const auto waited = std::chrono::steady_clock::now() - start;
    if ((!ec && written >= 128 * 1024 && waited >= std::chrono::milliseconds(700)) || waited >= std::chrono::seconds(20))
        ostrel::exit();
}

namespace {
// The strength of one frequency in the first channel (Goertzel).
double power_at(const std::vector<float>& samples, int channels, double frequency, double rate) {
    const double k = 2.0 * std::cos(2.0 * M_PI * frequency / rate);
    double s1 = 0.0;
    double s2 = 0.0;
    for (size_t i = 0; i < samples.size(); i += static_cast<size_t>(channels)) {
        const double s0 = samples[i] + k * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - k * s1 * s2;
}
}  // namespace

void shutdown() {
    // The disk driver writes raw samples in the device's own format.
    std::ifstream in(folder / "out.raw", std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::vector<float> samples;
    if (device.format == SDL_AUDIO_S16LE) {
        std::vector<int16_t> pcm(bytes.size() / sizeof(int16_t));
        std::memcpy(pcm.data(), bytes.data(), pcm.size() * sizeof(int16_t));
        for (int16_t v : pcm) samples.push_back(static_cast<float>(v) / 32768.0f);
    } else if (device.format == SDL_AUDIO_F32LE) {
        samples.resize(bytes.size() / sizeof(float));
        std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    }
    float peak = 0.0f;
    for (float s : samples) peak = std::max(peak, std::fabs(s));
    ostrel::console("file is ", peak > 0.1f ? "not silent" : "silent");
    int best = 0;
    double best_power = -1.0;
    for (int f = 50; f <= 4000; f += 10) {
        const double p = power_at(samples, device.channels, f, device.freq);
        if (p > best_power) {
            best_power = p;
            best = f;
        }
    }
    ostrel::console("dominant frequency: ", best, " Hz");
    std::filesystem::current_path(folder.parent_path());
    std::filesystem::remove_all(folder);
}
