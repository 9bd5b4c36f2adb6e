#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>

#include "api/http/connection_registry.h"

namespace vellora {
namespace {

using httplib::ConnectionState;
using namespace std::chrono_literals;

// A connected pair: the registry holds one end, the test reads the other.
struct Pair {
    Pair() { ::socketpair(AF_UNIX, SOCK_STREAM, 0, fds.data()); }
    ~Pair() {
        ::close(fds[0]);
        ::close(fds[1]);
    }
    // True when the registry's end was shut down (the peer reads the end).
    bool shut_down() const {
        char c;
        // With MSG_DONTWAIT an open, silent connection gives -1 at once, and an end of stream
        // gives 0.
        return ::recv(fds[1], &c, 1, MSG_DONTWAIT) == 0;
    }
    std::array<int, 2> fds{};
};

TEST(ConnectionRegistry, ShedsTheOldestWaitingConnectionOnly) {
    ConnectionRegistry registry;
    Pair busy_oldest, waiting_old, waiting_new;
    const auto t0 = ConnectionRegistry::Clock::now();
    registry.on_state(busy_oldest.fds[0], ConnectionState::Waiting, t0);
    registry.on_state(waiting_old.fds[0], ConnectionState::Waiting, t0 + 1s);
    registry.on_state(waiting_new.fds[0], ConnectionState::Waiting, t0 + 2s);
    // It was the first to wait, so a registry that ignored the change to Busy would shed it first.
    registry.on_state(busy_oldest.fds[0], ConnectionState::Busy, t0 + 3s);
    EXPECT_EQ(registry.waiting_count(), 2u);

    ASSERT_TRUE(registry.shed_oldest_waiting());
    EXPECT_TRUE(waiting_old.shut_down());
    EXPECT_FALSE(waiting_new.shut_down());
    EXPECT_FALSE(busy_oldest.shut_down()) << "a connection being served is never shed";

    ASSERT_TRUE(registry.shed_oldest_waiting());
    EXPECT_TRUE(waiting_new.shut_down());
    EXPECT_FALSE(registry.shed_oldest_waiting()) << "only the busy one is left";
}

TEST(ConnectionRegistry, ClosedConnectionsAreForgotten) {
    ConnectionRegistry registry;
    Pair a;
    registry.on_state(a.fds[0], ConnectionState::Waiting);
    registry.on_state(a.fds[0], ConnectionState::Closed);
    EXPECT_EQ(registry.waiting_count(), 0u);
    EXPECT_FALSE(registry.shed_oldest_waiting());
    // Forgetting must not touch the socket: once closed, its number may belong to another
    // connection.
    EXPECT_FALSE(a.shut_down());
}

}  // namespace
}  // namespace vellora
