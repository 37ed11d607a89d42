/*
 * Opens MIDI outputs and hands status-only clock messages to whichever one is open. An output is
 * either a PortMidi stream or, in builds without HAVE_PM_CREATE_VIRTUAL_OUTPUT, an ALSA sequencer
 * client with its own queue. Both take their time from midi_time_ms, so one timestamp means the
 * same on either path. Instances share a mutex-guarded user count that ties the PortMidi library's
 * lifetime to theirs. An instance holds at most one output, and the output stays open until the
 * instance is destroyed.
 */
#include "app/shell/MIDI.h"

#include <mutex>
#include <string_view>

#include "app/shell/midi_time.h"
#include "runtime/logging.h"
#include "util/formatting.h"

#ifndef HAVE_PM_CREATE_VIRTUAL_OUTPUT
#include <alsa/asoundlib.h>
#endif

namespace {

// Held across the count and the Pm_Initialize or Pm_Terminate call that depends on it, so one
// instance cannot terminate the library while another is being constructed.
std::mutex portmidi_mutex;
int portmidi_users = 0;

// The clock PortMidi compares message timestamps with; callers of send_clock_message must
// therefore derive when_ms from midi_time_ms.
PmTimestamp portmidi_time(void*) { return midi_time_ms(); }

}  // namespace

#ifdef HAVE_PM_CREATE_VIRTUAL_OUTPUT
// The complete type is needed here so that the unique_ptr can destroy it; in this build the
// pointer stays null.
struct MIDI::SequencerOutput {};
#else
namespace {

// ALSA prints its own diagnostics on stderr; the caller reports the failure in one line instead.
void quiet_alsa_errors(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

// A sequencer client with one readable port that others subscribe to, and a queue on which the
// messages are scheduled at their timestamps, as PortMidi does for its own outputs.
struct MIDI::SequencerOutput {
    snd_seq_t* seq = nullptr;
    int port = -1;
    int queue = -1;
    // midi_time_ms at the moment the queue started; subtracting it turns a MIDI time into a queue
    // time.
    int32_t queue_origin_ms = 0;
    int latency_ms = 0;

    // Also cleans up after an open that failed halfway: the null and -1 defaults tell which
    // resources were created.
    ~SequencerOutput() {
        if (seq == nullptr) return;
        if (queue >= 0) snd_seq_free_queue(seq, queue);
        if (port >= 0) snd_seq_delete_simple_port(seq, port);
        snd_seq_close(seq);
    }

    // Returns 0 or a negative ALSA error code.
    int open(const std::string& name, int latency) {
        latency_ms = latency;
        // The handler is global to the ALSA library, so it is replaced just around the open call
        // and then set back to the default.
        snd_lib_error_set_handler(quiet_alsa_errors);
        int result = snd_seq_open(&seq, "default", SND_SEQ_OPEN_OUTPUT, 0);
        snd_lib_error_set_handler(nullptr);
        if (result < 0) {
            // Keeps the destructor from closing a handle that was not opened.
            seq = nullptr;
            return result;
        }
        if ((result = snd_seq_set_client_name(seq, name.c_str())) < 0) return result;
        port = snd_seq_create_simple_port(seq, name.c_str(), SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                          SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
        if (port < 0) return port;
        queue = snd_seq_alloc_named_queue(seq, name.c_str());
        if (queue < 0) return queue;
        if ((result = snd_seq_start_queue(seq, queue, nullptr)) < 0) return result;
        // The start command is an event in the client's output buffer; without draining it the
        // queue would not run and scheduled messages would not go out.
        if ((result = snd_seq_drain_output(seq)) < 0) return result;
        queue_origin_ms = midi_time_ms();
        return 0;
    }

    // Example: with latency_ms 1 and queue_origin_ms 5000, when_ms 6250 is due at 6251. If that is
    // still ahead, at is 1251 and the event is scheduled at 1 s and 251000000 ns of queue time.
    void send(int32_t when_ms, uint8_t status) {
        snd_seq_event_t ev;
        snd_seq_ev_clear(&ev);
        switch (status) {
            case 0xF8:
                ev.type = SND_SEQ_EVENT_CLOCK;
                break;
            case 0xFA:
                ev.type = SND_SEQ_EVENT_START;
                break;
            case 0xFB:
                ev.type = SND_SEQ_EVENT_CONTINUE;
                break;
            case 0xFC:
                ev.type = SND_SEQ_EVENT_STOP;
                break;
            default:
                // Status bytes other than the four above have no mapping here and are dropped
                // silently.
                return;
        }
        snd_seq_ev_set_source(&ev, port);
        // Addresses the event to whoever is subscribed to the port at delivery, so no destination
        // has to be known.
        snd_seq_ev_set_subs(&ev);
        const int64_t due = static_cast<int64_t>(when_ms) + latency_ms;
        // A message that is already due bypasses the queue. In the other branch due is later than
        // now, which keeps at positive for the unsigned casts as long as the clock does not run
        // backwards.
        if (due <= midi_time_ms()) {
            snd_seq_ev_set_direct(&ev);
        } else {
            const int64_t at = due - queue_origin_ms;
            snd_seq_real_time_t time{static_cast<unsigned int>(at / 1000),
                                     static_cast<unsigned int>((at % 1000) * 1000000)};
            snd_seq_ev_schedule_real(&ev, queue, 0, &time);
        }
        snd_seq_event_output(seq, &ev);
        // Drained per message, since an event left in the output buffer would not reach the queue
        // in time.
        snd_seq_drain_output(seq);
    }
};
#endif

MIDI::MIDI() {
    std::lock_guard<std::mutex> lock(portmidi_mutex);
    if (portmidi_users == 0) {
        const PmError result = Pm_Initialize();
        if (result != pmNoError) ostrel::error("+++ PortMidi initialization error: ", Pm_GetErrorText(result));
    }
    // Counted even when initialisation failed, so that the decrement in the destructor stays
    // balanced.
    ++portmidi_users;
}

// The order matters: the worker is joined before the streams close, the streams close before their
// virtual device is deleted, and the library is terminated after all of that.
MIDI::~MIDI() {
    running.exchange(false);
    if (worker.joinable()) worker.join();
    if (input_stream != nullptr) Pm_Close(input_stream);
    if (output_stream != nullptr) Pm_Close(output_stream);
    sequencer_output.reset();
#ifdef HAVE_PM_CREATE_VIRTUAL_OUTPUT
    if (virtual_device >= 0) Pm_DeleteVirtualDevice(virtual_device);
#endif
    std::lock_guard<std::mutex> lock(portmidi_mutex);
    if (--portmidi_users == 0) Pm_Terminate();
}

void MIDI::list_ports() {
    const int n = Pm_CountDevices();
    ostrel::console("+++ MIDI input ports");
    for (int i = 0; i < n; ++i) {
        const PmDeviceInfo* info = Pm_GetDeviceInfo(i);
        if (info != nullptr && info->input) ostrel::console("+++\t", i, ":\t", info->name, " (", info->interf, ")");
    }
    ostrel::console("+++ ");
    ostrel::console("+++ MIDI output ports");
    for (int i = 0; i < n; ++i) {
        const PmDeviceInfo* info = Pm_GetDeviceInfo(i);
        if (info != nullptr && info->output) ostrel::console("+++\t", i, ":\t", info->name, " (", info->interf, ")");
    }
}

// Devices of the wrong direction become null entries instead of being left out, so the position
// match_port returns is still the PortMidi device index.
int MIDI::find_port(const std::string& text, bool inputs) {
    const int n = Pm_CountDevices();
    std::vector<const char*> names;
    for (int i = 0; i < n; ++i) {
        const PmDeviceInfo* info = Pm_GetDeviceInfo(i);
        const bool counts = info != nullptr && (inputs ? info->input : info->output);
        names.push_back(counts ? info->name : nullptr);
    }
    return match_port(names, text);
}

// With the names "Synth A", null, "Synth", the text "Synth" gives 2 although entry 0 contains it,
// "Syn" gives 0, and an empty text gives the first entry that is not null.
int MIDI::match_port(const std::vector<const char*>& names, const std::string& text) {
    int candidate = -1;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == nullptr) continue;
        const std::string_view name = names[i];
        // An exact match wins at once, even over a partial match found earlier.
        if (name == text) return static_cast<int>(i);
        if (candidate < 0 && (text.empty() || name.find(text) != std::string_view::npos))
            candidate = static_cast<int>(i);
    }
    return candidate;
}

bool MIDI::report_already_open() {
    if (output_stream == nullptr && sequencer_output == nullptr) return false;
    ostrel::error("+++ MIDI error: an output port is already open ( '", output_name,
                  "' ) \u2014 use one MIDI instance per port");
    return true;
}

bool MIDI::open_output(int port, int latency_ms) {
    // A negative index is as unavailable as one past the end.
    if (port < 0 || port >= Pm_CountDevices()) {
        ostrel::error("+++ MIDI error: port ", port, " not available");
        return false;
    }
    const PmDeviceInfo* info = Pm_GetDeviceInfo(port);
    if (info == nullptr || !info->output) {
        ostrel::error("+++ MIDI error: port ", port, " is not an output port");
        return false;
    }
    if (report_already_open()) return false;
    // Opened into a local, so output_stream is set only after success and has_output stays false
    // on failure.
    PortMidiStream* stream = nullptr;
    const PmError result = Pm_OpenOutput(&stream, port, nullptr, 1024, portmidi_time, nullptr, latency_ms);
    if (result != pmNoError) {
        ostrel::error("+++ MIDI error opening output: ", Pm_GetErrorText(result));
        return false;
    }
    output_stream = stream;
    output_name = info->name != nullptr ? info->name : "";
    return true;
}

bool MIDI::open_virtual_output(const std::string& name, int latency_ms) {
    if (report_already_open()) return false;
#ifdef HAVE_PM_CREATE_VIRTUAL_OUTPUT
    const int id = Pm_CreateVirtualOutput(name.c_str(), nullptr, nullptr);
    if (id < 0) {
        ostrel::error("+++ MIDI error creating virtual output '", name,
                      "': ", Pm_GetErrorText(static_cast<PmError>(id)));
        return false;
    }
    // The new device is opened like any other output; if that fails it is deleted here.
    // virtual_device is set only on success, so the destructor does not delete it a second time.
    if (!open_output(id, latency_ms)) {
        Pm_DeleteVirtualDevice(id);
        return false;
    }
    virtual_device = id;
    return true;
#else
    // Owned locally until it is fully open; on failure its destructor releases whatever open had
    // created.
    auto output = std::make_unique<SequencerOutput>();
    const int result = output->open(name, latency_ms);
    if (result < 0) {
        ostrel::error("+++ MIDI error creating virtual output '", ostrel::escape_control_bytes(name),
                      "': ", snd_strerror(result));
        return false;
    }
    // In this build the field holds an ALSA port number, not a PortMidi device index.
    virtual_device = output->port;
    output_name = name;
    sequencer_output = std::move(output);
    return true;
#endif
}

bool MIDI::has_output() const { return output_stream != nullptr || sequencer_output != nullptr; }

// Without an open output the message is dropped without an error. The data bytes are zero because
// these messages consist of the status byte alone.
void MIDI::send_clock_message(int32_t when_ms, uint8_t status) {
    if (output_stream != nullptr) {
        Pm_WriteShort(output_stream, when_ms, Pm_Message(status, 0, 0));
        return;
    }
#ifndef HAVE_PM_CREATE_VIRTUAL_OUTPUT
    if (sequencer_output != nullptr) sequencer_output->send(when_ms, status);
#endif
}
