#pragma once
// A MIDI port wrapper over PortMidi. PortMidi is initialised by the first instance and
// terminated with the last. Where PortMidi cannot create virtual devices (PortMidi 217), a
// virtual output is an ALSA sequencer port of the same name behind the same calls.

#include <portmidi.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/shell/MidiClockSink.h"

class MIDI : public MidiClockSink {
  public:
    MIDI();
    ~MIDI() override;
    MIDI(const MIDI&) = delete;
    MIDI& operator=(const MIDI&) = delete;

    // Logs the input and the output ports on the console.
    void list_ports();
    // The device whose name equals text, else the first whose name contains it; -1 when none.
    int find_port(const std::string& text, bool inputs);
    // The rule of find_port over a list of names, null for the devices that do not count.
    static int match_port(const std::vector<const char*>& names, const std::string& text);
    bool open_output(int port, int latency_ms);
    bool open_virtual_output(const std::string& name, int latency_ms);

    bool has_output() const override;
    void send_clock_message(int32_t when_ms, uint8_t status) override;

    PortMidiStream* input_stream = nullptr;
    PortMidiStream* output_stream = nullptr;
    std::string input_name;
    std::string output_name;
    int virtual_device = -1;
    std::thread worker;
    std::atomic<bool> running{false};

    struct SequencerOutput;

  private:
    bool report_already_open();
    std::unique_ptr<SequencerOutput> sequencer_output;
};
