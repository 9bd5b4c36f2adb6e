// The printer's own status over the two-way links: TCP against the fake
// printer, serial over a pty pair whose other end answers as that printer.
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "device/delivery.h"
#include "device/printer_status.h"
#include "fake_printer_server.h"
#include "loopback_port.h"
#include "platform/serial_port.h"
#include "support/log_capture.h"

namespace vellora {
namespace {

using namespace std::chrono_literals;
using tools::FakePrinterServer;
using tools::ScriptedState;

struct Expected {
    ScriptedState state;
    std::optional<bool> online;
    const char* paper;
    std::optional<bool> cover_open;
};

const Expected STATES[] = {
    {ScriptedState::online, true, "ok", false},
    {ScriptedState::paper_near_end, true, "near_end", false},
    {ScriptedState::paper_out, false, "out", false},
    {ScriptedState::cover_open, false, "ok", true},
    {ScriptedState::silent, std::nullopt, "unknown", std::nullopt},
};

void expect_status(const PrinterStatus& status, const Expected& expected) {
    EXPECT_EQ(status.online, expected.online);
    EXPECT_EQ(status.paper, expected.paper);
    EXPECT_EQ(status.cover_open, expected.cover_open);
    EXPECT_EQ(status.source, "printer");
}

TEST(RealtimeStatus, OverTcpEachScriptedStateIsReadAndAStatusQueryIsNoJob) {
    FakePrinterServer printer;
    const PrintTarget target{TransportKind::tcp, "127.0.0.1", printer.port()};
    for (const auto& expected : STATES) {
        SCOPED_TRACE(static_cast<int>(expected.state));
        printer.set_state(expected.state);
        const auto started = std::chrono::steady_clock::now();
        expect_status(read_printer_status(target), expected);
        // A silent printer costs one bounded wait, not four.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
    }
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(printer.jobs().empty());
}

TEST(RealtimeStatus, OnlyAFailedConnectionIsOffline) {
    testing::LogCapture log;
    const tools::ReservedLoopbackPort refusing;
    const auto status = read_printer_status(PrintTarget{TransportKind::tcp, "127.0.0.1", refusing.port()});
    EXPECT_EQ(status.online, false);
    EXPECT_EQ(status.paper, "unknown");
    EXPECT_EQ(status.cover_open, std::nullopt);
    EXPECT_EQ(status.errors, std::vector<std::string>{"imprimante hors ligne"});
    EXPECT_EQ(
        status.message.rfind("Imprimante 127.0.0.1:" + std::to_string(refusing.port()) + " injoignable: connexion:", 0),
        0u)
        << status.message;
    EXPECT_EQ(log.count_containing("injoignable"), 1);
}

// The master side of a pty plays the printer: it answers what it reads
// until the link is closed.
class PtyPrinter {
public:
    explicit PtyPrinter(ScriptedState state) : state_(state) {
        char name[128] = {};
        if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) return;
        device_ = name;
        thread_ = std::thread([this] { serve(); });
    }
    ~PtyPrinter() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (master_ >= 0) ::close(master_);
        if (slave_ >= 0) ::close(slave_);
    }
    const std::string& device() const { return device_; }
    std::string received() const {
        std::lock_guard lock(mutex_);
        return received_;
    }

private:
    void serve() {
        std::size_t scanned = 0;
        while (!stop_) {
            pollfd entry{master_, POLLIN, 0};
            if (::poll(&entry, 1, 20) <= 0) continue;
            char buffer[4096];
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n <= 0) continue;
            std::string answers;
            {
                std::lock_guard lock(mutex_);
                received_.append(buffer, static_cast<std::size_t>(n));
                answers = tools::realtime_answers(received_, scanned, state_);
            }
            if (!answers.empty()) (void)!::write(master_, answers.data(), answers.size());
        }
    }

    platform::PseudoTerminalPortsForTests ptys_allowed_;
    ScriptedState state_;
    int master_ = -1;
    int slave_ = -1;  // held open so the line stays up between links
    std::string device_;
    mutable std::mutex mutex_;
    std::string received_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST(RealtimeStatus, OverASerialPortEachScriptedStateIsRead) {
    for (const auto& expected : STATES) {
        SCOPED_TRACE(static_cast<int>(expected.state));
        PtyPrinter printer(expected.state);
        ASSERT_FALSE(printer.device().empty());
        const auto started = std::chrono::steady_clock::now();
        expect_status(read_printer_status(PrintTarget{TransportKind::serial, printer.device(), 0, 9600, 5s}), expected);
        EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
        // Requests go one at a time: a silent printer is asked once.
        const std::size_t asked = expected.state == ScriptedState::silent ? 1 : 4;
        std::string requests;
        for (int n = 1; n <= static_cast<int>(asked); ++n) requests += realtime_status_request(n);
        EXPECT_EQ(printer.received(), requests);
    }
}

TEST(RealtimeStatus, AConfirmedSerialJobIsJudgedByTheStatusAskedAfterIt) {
    const Bytes job(
        "\x1b\x40"
        "Commande\n\x1d\x56\x41\x00",
        14);
    std::string requests;
    for (int n = 1; n <= 4; ++n) requests += realtime_status_request(n);
    const std::pair<ScriptedState, const char*> cases[] = {
        {ScriptedState::paper_out, "failed"}, {ScriptedState::online, "printed"}, {ScriptedState::silent, "unknown"}};
    for (const auto& [state, expected] : cases) {
        SCOPED_TRACE(expected);
        PtyPrinter printer(state);
        ASSERT_FALSE(printer.device().empty());
        const auto outcome = deliver(PrintTarget{TransportKind::serial, printer.device(), 0, 9600, 5s}, job, true);
        EXPECT_TRUE(outcome.sent) << outcome.error;
        EXPECT_EQ(outcome.state, expected);
        const std::string asked = state == ScriptedState::silent ? realtime_status_request(1) : requests;
        EXPECT_EQ(printer.received(), job + asked);
    }
}

}  // namespace
}  // namespace vellora
