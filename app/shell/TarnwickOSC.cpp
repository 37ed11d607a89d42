/*
 * Carries commands from the receiving thread to the main thread through a bounded queue that
 * queue_mutex guards on both sides. The set of reported problems has no lock, so report_error and
 * clear_reported must stay on one thread.
 */
#include "app/shell/TarnwickOSC.h"

#include <utility>

#include "runtime/logging.h"
#include "util/formatting.h"

TarnwickOSC::~TarnwickOSC() { stop(); }

bool TarnwickOSC::open(int port, const std::string& host) {
    receiver.stop();
    {
        std::lock_guard<std::mutex> lock(queue_mutex);
        queue.clear();
    }
    // Set before listening starts, so the first message already finds its handler, which keeps the
    // address of this object.
    receiver.raw_message_handler = [this](const osc::ReceivedMessage& message) { queue_osc_message(*this, message); };
    if (!receiver.listen(port, host)) {
        ostrel::warning("OSC: ", receiver.error_text, ". running without OSC.");
        return false;
    }
    listening_text = host + ":" + std::to_string(port);
    ostrel::console("OSC listening on ", listening_text);
    return true;
}

void TarnwickOSC::stop() {
    receiver.stop();
    std::lock_guard<std::mutex> lock(queue_mutex);
    queue.clear();
}

std::vector<OscCommand> TarnwickOSC::take_commands() {
    std::vector<OscCommand> taken;
    std::lock_guard<std::mutex> lock(queue_mutex);
    // The swap takes the whole queue without copying commands, so the lock is held only briefly.
    taken.swap(queue);
    return taken;
}

void TarnwickOSC::queue_command(OscCommand command) {
    std::lock_guard<std::mutex> lock(queue_mutex);
    // With 1024 commands waiting, the new one is dropped and the older ones keep their order.
    if (queue.size() < max_queued) queue.push_back(std::move(command));
}

void queue_osc_message(TarnwickOSC& osc, const osc::ReceivedMessage& message) {
    osc.queue_command(parse_osc_command(message));
}

void TarnwickOSC::report_error(const std::string& message, const std::string& address) {
    // Any sender can fill these texts, so control bytes are escaped and the set is bounded.
    std::string line = ostrel::escape_control_bytes(message + " ( " + address + " )");
    if (reported.contains(line)) return;
    if (reported.size() >= max_reported) {
        // The flag limits this notice to one until clear_reported resets it.
        if (!reporting_stopped) ostrel::warning("OSC: further errors are not reported");
        reporting_stopped = true;
        return;
    }
    ostrel::warning("OSC: ", line);
    reported.insert(std::move(line));
}

void TarnwickOSC::clear_reported() {
    reported.clear();
    reporting_stopped = false;
}
