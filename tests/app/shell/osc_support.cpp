#include "osc_support.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

bool udp_port_bindable(in_addr_t address, int port) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(address);
    at.sin_port = htons(static_cast<uint16_t>(port));
    const bool free = bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
    close(fd);
    return free;
}

namespace {

// The lowest port the kernel hands out to sockets that bind port 0 or send unbound.
int ephemeral_low() {
    std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
    int low = 0;
    return range >> low && low > 1024 ? low : 32768;
}

}  // namespace

int free_udp_port() {
    // A port the kernel picked for port 0 and that was closed again can be handed to any socket
    // of a test running beside this one before it is listened on. So the ports come from below
    // the ephemeral range, which the kernel never hands out, and each is claimed for the life of
    // this process by a lock on a file named after it, which the other test processes respect.
    static int next = ephemeral_low() - 1;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tarnwick-test-ports-" + std::to_string(getuid()));
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    for (; next > 1024; --next) {
        const int port = next;
        // Held open (and so locked) until the process ends.
        const int claim = open((folder / std::to_string(port)).c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
        if (claim < 0) continue;
        if (flock(claim, LOCK_EX | LOCK_NB) != 0 || !udp_port_bindable(INADDR_ANY, port)) {
            close(claim);
            continue;
        }
        --next;
        return port;
    }
    return 0;
}
