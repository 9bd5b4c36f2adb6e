#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace vellora::platform {

// Where the installer puts the programs and the certificate pair
// (C:\Program Files\Vellora on Windows).
std::filesystem::path install_directory();

// A server must survive writing to a peer that has gone (SIGPIPE on POSIX).
void ignore_broken_pipes() noexcept;

// Options of a listening socket: its address may be reused once the previous
// owner has gone, but never shared with a socket that still listens there, so
// "port already in use" is seen. (The HTTP library's default shares it.)
void set_listen_socket_options(std::uintptr_t socket) noexcept;

// The text of the last failed socket call of this thread, or empty text.
std::string last_socket_error();

struct ServiceHostCallbacks {
    // Loads the settings, builds the application and serves, calling its
    // argument once it listens; returns when serving ends, false when it
    // could not start.
    std::function<bool(const std::function<void()>& listening)> run_server;
    // Appends one entry to the service error log; never throws.
    std::function<void(const std::string&)> log_error;
};

// Runs the service program the way the system expects. Windows: as the
// service when the Service Control Manager started it, else in console mode
// with its banner. Elsewhere: the server in the foreground. Returns the
// process exit code.
int run_service_host(const std::string& service_name, const std::filesystem::path& program_dir,
                     const ServiceHostCallbacks& callbacks);

}  // namespace vellora::platform
