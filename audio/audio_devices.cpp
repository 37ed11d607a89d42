/*
 * Turns SDL's device queries into lists of AudioDeviceInfo, picks a device from such a list and
 * prints a report. list_audio_devices asks SDL for the ids of one direction, and
 * collect_audio_devices looks up the name and format of each. The position in the resulting list
 * is both the index that find_audio_device_id accepts and the number that the report prints.
 * Selection falls back to the caller's default id instead of failing.
 */
#include "audio/audio_devices.h"

#include <SDL3/SDL.h>

#include "runtime/logging.h"

namespace ostrel {

unsigned int (*default_device_sample_rate)() = nullptr;

void collect_audio_devices(std::vector<AudioDeviceInfo>& list, int32_t count, const uint32_t* ids, bool recording) {
    // SDL answers a failed query with a null array, which leaves the list as it was.
    if (ids == nullptr || count <= 0) return;
    for (int32_t i = 0; i < count; ++i) {
        const SDL_AudioDeviceID id = ids[i];
        const char* sdl_name = SDL_GetAudioDeviceName(id);
        if (sdl_name == nullptr) warning("failed to acquire audio device name for device ID:", id);
        // A device without a name stays selectable by index. The placeholder also keeps the name
        // non-empty, which print_audio_device_info needs to show the channel count.
        const std::string name = sdl_name != nullptr ? sdl_name : "(unknown)";
        SDL_AudioSpec spec{};
        // A skipped device closes the gap: if the second of ids 5, 7, 9 fails, index 1 is device
        // 9. List positions therefore need not match positions in ids.
        if (!SDL_GetAudioDeviceFormat(id, &spec, nullptr)) {
            warning("failed to acquire audio device info for device:", name);
            continue;
        }
        AudioDeviceInfo entry;
        entry.sample_rate = static_cast<uint32_t>(spec.freq);
        if (recording) {
            entry.input_channels = static_cast<int8_t>(spec.channels);
            entry.input_device_name = name;
        } else {
            entry.output_channels = static_cast<int8_t>(spec.channels);
            entry.output_device_name = name;
        }
        entry.sdl_device_id = static_cast<int32_t>(id);
        list.push_back(std::move(entry));
    }
}

int32_t find_audio_device_id(const std::vector<AudioDeviceInfo>& list, int32_t selector, const std::string& name,
                             bool recording, int32_t default_id) {
    // The explicit return type makes this hand out a reference to the entry's name rather than a
    // copy.
    auto name_of = [recording](const AudioDeviceInfo& e) -> const std::string& {
        return recording ? e.input_device_name : e.output_device_name;
    };
    if (selector == -2) {
        // An empty prefix would match the first entry whatever its name, so it is answered before
        // the search.
        if (name.empty()) return default_id;
        for (const AudioDeviceInfo& e : list) {
            // Case-sensitive prefix test: "USB" finds "USB Microphone", and a device name shorter
            // than the prefix does not match. The first match in list order wins.
            if (name_of(e).compare(0, name.size(), name) == 0) {
                console("found audio device by name: '", name_of(e), "' [", e.sdl_device_id, "]");
                return e.sdl_device_id;
            }
        }
        warning("could not find audio device by name: '", name, "' using default device");
        return default_id;
    }
    if (selector >= 0) {
        // The selector is known to be 0 or more here, so the cast cannot turn a negative number
        // into a huge index.
        if (static_cast<size_t>(selector) < list.size()) {
            const AudioDeviceInfo& e = list[static_cast<size_t>(selector)];
            console("found audio device by id: ", selector, " '", name_of(e), "' [", e.sdl_device_id, "]");
            return e.sdl_device_id;
        }
        warning("could not find audio device by id '", selector, "' using default device");
        return default_id;
    }
    // Other negative selectors, such as -1, take the default without a warning.
    return default_id;
}

std::vector<AudioDeviceInfo> list_audio_devices(bool recording) {
    std::vector<AudioDeviceInfo> list;
    int count = 0;
    SDL_AudioDeviceID* ids = recording ? SDL_GetAudioRecordingDevices(&count) : SDL_GetAudioPlaybackDevices(&count);
    collect_audio_devices(list, count, ids, recording);
    // The id array belongs to the caller and is no longer needed, as the entries hold their own
    // copies. Freeing null after a failed query does nothing.
    SDL_free(ids);
    return list;
}

void print_audio_device_info(const AudioDeviceInfo& device, int index) {
    // One space less from index 10 on keeps the names aligned: "- [3]  " and "- [12] " are both
    // seven characters.
    std::string label = "- [" + std::to_string(index) + "]" + (index >= 10 ? " " : "  ") + device.input_device_name;
    if (!device.input_device_name.empty() && !device.output_device_name.empty()) label += " + ";
    label += device.output_device_name;
    std::string channels;
    // A side counts as present when its name is set, not by its channel count.
    if (!device.input_device_name.empty()) {
        channels += "input channels: " + std::to_string(device.input_channels) + ", ";
    }
    if (!device.output_device_name.empty()) {
        channels += "output channels: " + std::to_string(device.output_channels) + ", ";
    }
    console(format_label(label, 39), channels, device.sample_rate, " Hz (physical id: ", device.sdl_device_id, ")");
}

std::vector<AudioDeviceInfo> print_audio_info() {
    const std::string equals = separator_line(true, 78);
    const std::string dashes = separator_line(false, 78);
    console(equals);
    console("AUDIO INFO");
    console(dashes);
    console("AUDIO DEVICE DRIVERS");
    console(dashes);
    const int drivers = SDL_GetNumAudioDrivers();
    for (int i = 0; i < drivers; ++i) {
        const char* driver = SDL_GetAudioDriver(i);
        console("- [", i, "]\t", driver != nullptr ? driver : "");
    }
    // SDL returns null while no audio driver is initialised, and the line is then left out.
    if (const char* current = SDL_GetCurrentAudioDriver()) console("( current audio driver: '", current, "' )");
    console(dashes);
    console("AUDIO INPUT DEVICES");
    console(dashes);
    const std::vector<AudioDeviceInfo> inputs = list_audio_devices(true);
    for (size_t i = 0; i < inputs.size(); ++i) print_audio_device_info(inputs[i], static_cast<int>(i));
    console(dashes);
    console("AUDIO OUTPUT DEVICES");
    console(dashes);
    // This same list is returned, so its indexes agree with the numbers just printed for the
    // output devices.
    std::vector<AudioDeviceInfo> outputs = list_audio_devices(false);
    for (size_t i = 0; i < outputs.size(); ++i) print_audio_device_info(outputs[i], static_cast<int>(i));
    console(equals);
    return outputs;
}

}  // namespace ostrel
