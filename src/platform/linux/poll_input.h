#pragma once

#include <poll.h>

#include <cerrno>
#include <chrono>

namespace vellora::platform {

// Waits up to `wait` for `fd` to have input (or a hang-up), retrying after
// signals. The poll result: 0 on time-out, -1 with errno set on failure;
// `revents` receives what happened.
inline int poll_input(int fd, std::chrono::milliseconds wait, short& revents) {
    pollfd waiting{fd, POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&waiting, 1, static_cast<int>(wait.count()));
    } while (ready < 0 && errno == EINTR);
    revents = waiting.revents;
    return ready;
}

}  // namespace vellora::platform
