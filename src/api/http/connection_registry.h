#pragma once

#include <httplib.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace vellora {

// The server's open connections and whether each waits for a request (just
// accepted, between requests, or still sending its headers) or is being
// served. When every worker is taken, the connection that has waited longest
// is shut down, so its worker takes the next one: clients that never finish
// their headers cannot keep /health or a print job out.
class ConnectionRegistry {
public:
    using Clock = std::chrono::steady_clock;

    void on_state(socket_t sock, httplib::ConnectionState state, Clock::time_point now = Clock::now());

    // Shuts the oldest waiting connection down (its thread wakes and closes
    // it). Returns false when no connection is waiting.
    bool shed_oldest_waiting();

    std::size_t waiting_count() const;

private:
    struct Entry {
        bool waiting = true;
        Clock::time_point since;
    };
    mutable std::mutex mutex_;
    // Small (one entry per open connection); a scan to shed is cheap next to a connection.
    std::unordered_map<socket_t, Entry> entries_;
};

}  // namespace vellora
