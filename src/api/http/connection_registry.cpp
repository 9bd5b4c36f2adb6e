#include "api/http/connection_registry.h"

namespace vellora {

void ConnectionRegistry::on_state(socket_t sock, httplib::ConnectionState state, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    switch (state) {
        case httplib::ConnectionState::Waiting: entries_[sock] = Entry{true, now}; break;
        case httplib::ConnectionState::Busy: entries_[sock] = Entry{false, now}; break;
        case httplib::ConnectionState::Closed:
            // Removed before the socket is closed, so a shed never reaches a reused descriptor.
            entries_.erase(sock);
            break;
    }
}

bool ConnectionRegistry::shed_oldest_waiting() {
    std::lock_guard lock(mutex_);
    auto oldest = entries_.end();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->second.waiting && (oldest == entries_.end() || it->second.since < oldest->second.since)) oldest = it;
    }
    if (oldest == entries_.end()) return false;
    // Shut down under the lock: the owner erases the entry before it closes the socket.
    httplib::detail::shutdown_socket(oldest->first);
    // Not waiting any more as far as shedding goes: the next shed takes another one.
    oldest->second.waiting = false;
    return true;
}

std::size_t ConnectionRegistry::waiting_count() const {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (const auto& [sock, entry] : entries_) n += entry.waiting ? 1 : 0;
    return n;
}

}  // namespace vellora
