/*
 * Runs the server callback directly in the calling process, with small helpers for signals, socket
 * options and French error text.
 */
#include "platform/service_host.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <sys/socket.h>

namespace vellora::platform {

std::filesystem::path install_directory() { return "/opt/Vellora"; }

// Writing to a connection the peer has closed then fails with EPIPE instead of ending the process.
void ignore_broken_pipes() noexcept { std::signal(SIGPIPE, SIG_IGN); }

void set_listen_socket_options(std::uintptr_t socket) noexcept {
    // Lets a restarted server bind its port while old connections are still in TIME_WAIT.
    const int yes = 1;
    ::setsockopt(static_cast<int>(socket), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

std::string last_socket_error() {
    // Call this straight after the failed socket call, because later calls can overwrite errno.
    const int err = errno;
    switch (err) {
        case 0: return {};
        case EADDRINUSE: return "adresse déjà utilisée";
        case EADDRNOTAVAIL: return "adresse non disponible sur cette machine";
        case EACCES: return "permission refusée";
        default: return std::strerror(err);
    }
}

// No service manager to talk to: systemd (or a shell) runs the program as it is.
int run_service_host(const std::string&, const std::filesystem::path&, const ServiceHostCallbacks& callbacks) {
    return callbacks.run_server({}) ? 0 : 1;
}

}  // namespace vellora::platform
