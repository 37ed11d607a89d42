// Turning a description into a live unit on SDL3 audio streams, in one pass on the main thread.
#include <SDL3/SDL.h>

#include <algorithm>
#include <string>

#include "audio/AudioUnitInfo.h"
#include "audio/SubsystemAudioSDL.h"
#include "audio/audio_devices.h"
#include "audio/audio_streams.h"
#include "runtime/logging.h"

namespace ostrel {

// Units without channels are bound to nothing; they are kept here so that shutdown frees them.
std::vector<AudioUnitInfo*> unbound_audio_units;

namespace {

// DEFAULT in the unsigned form that resolve and the rate and block size checks compare against;
// channel counts are compared with DEFAULT itself.
constexpr uint32_t unset = static_cast<uint32_t>(DEFAULT);

template <typename... Args>
void row(const std::string& label, const Args&... args) {
    console(format_label(label, 39), args...);
}

// What a device reports about itself. All zeros stand for a format that could not be read, and
// such a side loses to the other one when resolve takes the larger value.
struct DeviceFormat {
    SDL_AudioSpec spec{};
    int block_frames = 0;
};

// A failed read is only a warning: the caller gets zeros and goes on. With 0 Hz from the input and
// 48000 Hz from the output, a default rate still becomes 48000; if both reads fail, the lower
// limits of 11025 Hz and 32 frames apply.
DeviceFormat read_device_format(SDL_AudioDeviceID device, const char* failure, const char* label) {
    DeviceFormat f;
    if (!SDL_GetAudioDeviceFormat(device, &f.spec, &f.block_frames)) {
        warning(failure, SDL_GetError());
        // Drops whatever the failed call may have left in the fields, so that a failure gives
        // zeros throughout.
        f = DeviceFormat{};
    }
    row(label, f.spec.channels, " channels, ", f.spec.freq, " Hz, ", SDL_GetAudioFormatName(f.spec.format),
        " block size: ", f.block_frames);
    return f;
}

// DEFAULT or 0 takes the larger device value, then the value is clamped as an unsigned number.
uint32_t resolve(uint32_t requested, uint32_t in, uint32_t out, uint32_t low, uint32_t high) {
    // For rates, a request of 0 with devices at 44100 and 48000 gives 48000, while an explicit
    // 8000 is raised to 11025. The limits come last, so they also bound values that came from a
    // device.
    uint32_t value = (requested == unset || requested == 0) ? std::max(in, out) : requested;
    if (value <= low) value = low;
    if (value >= high) value = high;
    return value;
}

// Replaces the requested name with the one SDL reports for the device, or with "NOOP" where SDL
// has none, as for the id 0 that a failed open leaves. The message must end in an opening quote,
// since the code below closes it.
void update_name(std::string& name, SDL_AudioDeviceID device, const char* message) {
    const char* sdl_name = SDL_GetAudioDeviceName(device);
    if (sdl_name == nullptr) {
        name = "NOOP";
        return;
    }
    // Logged before the assignment, while the old name is still there to print.
    if (name != sdl_name) console(message, name, "' to '", sdl_name, "'");
    name = sdl_name;
}

// Opens the device asking for the unit's block size, so that one device period is one block,
// and reports what the device granted (a device already open elsewhere keeps its period).
SDL_AudioDeviceID open_device(SDL_AudioDeviceID device, const AudioUnitInfo& unit, const char* label) {
    // Without the audio thread the unit's block size is not requested, and the device keeps the
    // period SDL picks.
    if (!unit.threaded) return SDL_OpenAudioDevice(device, nullptr);
    // SDL reads this hint while it opens a device, so it is set just before the call and reset
    // just after; left in place, it would also shape later opens of other devices. The buffer size
    // must already be resolved here.
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_SAMPLE_FRAMES, std::to_string(unit.buffer_size).c_str());
    const SDL_AudioDeviceID opened = SDL_OpenAudioDevice(device, nullptr);
    SDL_ResetHint(SDL_HINT_AUDIO_DEVICE_SAMPLE_FRAMES);
    SDL_AudioSpec spec{};
    int granted = 0;
    // The granted period is only logged. The unit's buffer_size stays as requested, even when the
    // two differ.
    if (opened != 0 && SDL_GetAudioDeviceFormat(opened, &spec, &granted)) {
        row(label, granted, " frames ( requested ", unit.buffer_size, " )");
    }
    return opened;
}

// Logs both sides of a bound stream. An input stream's source is the device, an output
// stream's is the application.
void report_stream_format(SDL_AudioStream* stream, SDL_AudioDeviceID device, bool input) {
    const char* const driver_side = "    driver side channels ( physical or 'dst' )   : ";
    const char* const client_side = "    client side channels ( application or 'src' ): ";
    const char* const direction = input ? "input" : "output";
    SDL_AudioSpec src{};
    SDL_AudioSpec dst{};
    if (SDL_GetAudioStreamFormat(stream, &src, &dst)) {
        console("audio ", direction, " stream info:");
        console(input ? driver_side : client_side, src.channels, ", ", src.freq, ", ",
                SDL_GetAudioFormatName(src.format));
        console(input ? client_side : driver_side, dst.channels, ", ", dst.freq, ", ",
                SDL_GetAudioFormatName(dst.format));
    } else if (input) {
        error("could not read audio stream channels: ", SDL_GetError());
    }
    console("binding audio ", direction, " stream to device: [", device, "]");
    if (src.freq != dst.freq) {
        warning("sample rate conversion from ", src.freq, " to ", dst.freq, " not working ... ATM");
    }
}

void open_input(AudioStreamBinding& binding, AudioUnitInfo& unit) {
    // The id found by the lookup is replaced by the id of the opened device, or by 0 on failure.
    // Binding, resuming and the later name update all use this new id.
    binding.input_device = open_device(binding.input_device, unit, "input device block size");
    const SDL_AudioSpec app{SDL_AUDIO_F32LE, unit.input_channels, static_cast<int>(unit.sample_rate)};
    // The source format is left null because binding sets the device's side of a stream to the
    // device's own format. Here the application's side is the destination; for output it is the
    // source.
    binding.input_stream = SDL_CreateAudioStream(nullptr, &app);
    if (binding.input_stream == nullptr || binding.input_device == 0) {
        error("couldn't create audio input stream: ", SDL_GetError(), "[", binding.input_device, "]");
        return;
    }
    console("created audio input: ", binding.input_device);
    if (!SDL_BindAudioStream(binding.input_device, binding.input_stream)) {
        error("could not bind input stream to device: ", SDL_GetError());
    } else {
        // Runs only after a successful bind, since the device's side of the stream has no format
        // before that.
        report_stream_format(binding.input_stream, binding.input_device, true);
    }
    SDL_ResumeAudioDevice(binding.input_device);
}

void open_output(AudioStreamBinding& binding, AudioUnitInfo& unit) {
    binding.output_device = open_device(binding.output_device, unit, "output device block size");
    const SDL_AudioSpec app{SDL_AUDIO_F32LE, unit.output_channels, static_cast<int>(unit.sample_rate)};
    binding.output_stream = SDL_CreateAudioStream(&app, nullptr);
    if (binding.output_stream == nullptr || binding.output_device == 0) {
        error("couldn't create audio output stream: ", SDL_GetError(), "[", binding.output_device, "]");
        return;
    }
    console("created audio output: ", binding.output_device);
    // SDL converts between the two formats from here on: the application puts in 32-bit floats at
    // the unit's rate, and the device takes its own format.
    if (!SDL_BindAudioStream(binding.output_device, binding.output_stream)) {
        error("could not bind output stream to device: ", SDL_GetError());
        return;
    }
    report_stream_format(binding.output_stream, binding.output_device, false);
}

}  // namespace

namespace SUBSYSTEM_AUDIO_SDL {

// Copies the description, or starts from the default values when it is null, then finds the
// devices, settles channels, rate and block size, opens the streams, and finally installs a
// callback and registers the binding. The result is never null: device and stream failures are
// logged and the unit is still returned, so a caller cannot detect them from the pointer.
AudioUnitInfo* create_audio(const AudioUnitInfo* description) {
    auto* unit = description != nullptr ? new AudioUnitInfo(*description) : new AudioUnitInfo();
    // Tested before DEFAULT is replaced by device values. A unit turned away here gets no binding,
    // no buffers and no new unit_id.
    if (unit->input_channels == 0 && unit->output_channels == 0) {
        error("either input channels or output channels must be greater than 0 or set to `DEFAULT`. ",
              "not creating audio device: ", unit->input_device_name, "/", unit->output_device_name);
        unbound_audio_units.push_back(unit);
        return unit;
    }
    auto* binding = new AudioStreamBinding();
    const std::vector<AudioDeviceInfo> inputs = list_audio_devices(true);
    const std::vector<AudioDeviceInfo> outputs = list_audio_devices(false);
    // The default device ids are large unsigned numbers that pass through the lookup as signed
    // ones: 0xFFFFFFFF goes in as -1, and the outer cast turns -1 back into 0xFFFFFFFF.
    binding->input_device =
        static_cast<uint32_t>(find_audio_device_id(inputs, unit->input_device_id, unit->input_device_name, true,
                                                   static_cast<int32_t>(SDL_AUDIO_DEVICE_DEFAULT_RECORDING)));
    binding->output_device =
        static_cast<uint32_t>(find_audio_device_id(outputs, unit->output_device_id, unit->output_device_name, false,
                                                   static_cast<int32_t>(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK)));

    // Both formats are read before anything is opened, because opening needs the resolved values.
    // Both sides are read even if one has no channels, so the idle side's device still counts when
    // the larger rate or block size is taken.
    const DeviceFormat in =
        read_device_format(binding->input_device, "Get input format failed:", "input device format");
    const DeviceFormat out =
        read_device_format(binding->output_device, "Get output format failed: ", "output device format");

    // If the device's format could not be read, DEFAULT becomes 0 channels here, and the open step
    // further down then skips this side.
    if (unit->input_channels == DEFAULT) {
        row("input channels set to DEFAULT", in.spec.channels);
        unit->input_channels = static_cast<int8_t>(in.spec.channels);
    }
    if (unit->output_channels == DEFAULT) {
        row("output channels set to default", out.spec.channels);
        unit->output_channels = static_cast<int8_t>(out.spec.channels);
    }

    const auto in_rate = static_cast<uint32_t>(in.spec.freq);
    const auto out_rate = static_cast<uint32_t>(out.spec.freq);
    // A rate of 0 also takes the device value in resolve, but without these log lines.
    if (unit->sample_rate == unset) {
        if (in_rate != out_rate) {
            warning("input and output sample rate differ (", in_rate, " != ", out_rate, ") using max value");
        }
        row("sample rate set to default", "in(", in_rate, ") out(", out_rate, ")");
    }
    unit->sample_rate = resolve(unit->sample_rate, in_rate, out_rate, 11025, 192000);
    row("sanitized sample rate for input/output", unit->sample_rate);

    const auto in_block = static_cast<uint32_t>(in.block_frames);
    const auto out_block = static_cast<uint32_t>(out.block_frames);
    if (unit->buffer_size == unset) {
        if (in_block != out_block) {
            warning("input and output block size differ (", in_block, " != ", out_block, ") using max value");
        }
        row("buffer size set to default", "in(", in_block, ") out(", out_block, ")");
    }
    // With device blocks of 512 and 1024 frames a default becomes 1024; an explicit 16 becomes 32,
    // and 10000 becomes 8192.
    unit->buffer_size = resolve(unit->buffer_size, in_block, out_block, 32, 8192);
    row("sanitized buffer size for input/output", unit->buffer_size);

    if (unit->input_channels > 0) open_input(*binding, *unit);
    if (unit->output_channels > 0) open_output(*binding, *unit);

    // Done after the opening, so that the names belong to the devices actually in use.
    update_name(unit->input_device_name, binding->input_device, "updating input device name from '");
    update_name(unit->output_device_name, binding->output_device, "updating output device name from '");

    // The unit, its buffers and its id must be in place before a callback is set: SDL may call it
    // from the audio thread at once, with this binding as its user data.
    binding->unit = unit;
    unit->allocate_buffers();
    unit->unit_id = next_audio_unit_id++;

    if (unit->threaded) {
        // At most one callback is set per unit, and output takes precedence. A unit with 2 inputs
        // and 2 outputs is driven by its output stream alone; one with 1 input and no outputs is
        // driven by arriving input.
        if (binding->output_stream != nullptr && unit->output_channels >= 1) {
            if (!SDL_SetAudioStreamGetCallback(binding->output_stream, audio_output_stream_callback, binding)) {
                error("could not set audio output stream callback: ", SDL_GetError());
            }
        } else if (binding->input_stream != nullptr && unit->input_channels > 0) {
            if (!SDL_SetAudioStreamPutCallback(binding->input_stream, audio_input_stream_callback, binding)) {
                error("could not set audio input stream callback: ", SDL_GetError());
            }
        }
    } else {
        row("audio in main-loop mode",
            "audio is pumped once per frame. buffer size should be >= sample_rate / frame_rate ( e.g 48000 Hz / 60 fps "
            "= 800 frames ) to avoid underruns");
    }
    if (unit->output_channels > 0 && binding->output_stream == nullptr) {
        warning("audio OUTPUT requested (", static_cast<int>(unit->output_channels),
                " ch) but no output stream was created :: this unit will produce no output.");
    }
    if (unit->input_channels > 0 && binding->input_stream == nullptr) {
        warning("audio INPUT requested (", static_cast<int>(unit->input_channels),
                " ch) but no input stream was created :: this unit will deliver no input.");
    }
    audio_bindings.push_back(binding);
    // A unit created while the subsystem is already started is marked as running here; before
    // that, the flag is left untouched.
    if (audio_subsystem_started) {
        if (AudioStreamBinding* b = audio_binding_of(unit)) b->running.store(true);
    }
    return unit;
}

}  // namespace SUBSYSTEM_AUDIO_SDL

}  // namespace ostrel
