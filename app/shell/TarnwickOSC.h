#pragma once
// The instrument's OSC input: the receiving thread parses each message into a command and
// queues it; the draw takes the queue on the main thread. Each problem is reported once.

#include <cstddef>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "app/shell/OscCommand.h"
#include "app/shell/OscReceiver.h"

class TarnwickOSC {
  public:
    static constexpr std::size_t max_queued = 1024;
    static constexpr std::size_t max_reported = 1024;

    TarnwickOSC() = default;
    ~TarnwickOSC();
    TarnwickOSC(const TarnwickOSC&) = delete;
    TarnwickOSC& operator=(const TarnwickOSC&) = delete;

    // Main thread. On failure warns and leaves the instrument without OSC.
    bool open(int port, const std::string& host);
    // Shutdown: stops the receiver, then empties the queue.
    void stop();
    // Main thread, under the scene mutex: everything queued so far, in arrival order.
    std::vector<OscCommand> take_commands();
    // Appends unless the queue is full; the receiving thread.
    void queue_command(OscCommand command);
    // Main thread: warns "OSC: " + message + " ( " + address + " )" the first time only.
    void report_error(const std::string& message, const std::string& address);
    // A project was opened: every problem may be reported again.
    void clear_reported();

    OscReceiver receiver;
    std::string listening_text;
    std::mutex queue_mutex;
    std::vector<OscCommand> queue;
    std::set<std::string> reported;
    bool reporting_stopped = false;
};

// The receiving thread's handler of every message.
void queue_osc_message(TarnwickOSC& osc, const osc::ReceivedMessage& message);
