#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "realtime_answers.h"

namespace vellora::tools {

// A network receipt printer: it accepts connections on 127.0.0.1 (or another
// loopback address), reads each one to its end and keeps the bytes as one
// job. It answers real-time status requests (DLE EOT n) as they arrive, in
// the scripted state (online unless set); a connection that carried nothing
// but those requests is no job.
// With an output folder, each job is also written there as job-NNNN.bin
// (written under a temporary name, then renamed, so a visible file is whole).
class FakePrinterServer {
public:
    // port 0 picks a free port; the address must be in 127.0.0.0/8. Throws
    // std::runtime_error when it cannot listen there.
    explicit FakePrinterServer(std::uint16_t port = 0, std::optional<std::filesystem::path> output_dir = {},
                               const std::string& address = "127.0.0.1");
    ~FakePrinterServer();
    FakePrinterServer(const FakePrinterServer&) = delete;
    FakePrinterServer& operator=(const FakePrinterServer&) = delete;

    std::uint16_t port() const { return port_; }
    std::vector<std::string> jobs() const;
    void set_state(ScriptedState state);
    // Waits until at least `count` jobs have arrived; false on time-out.
    bool wait_for_jobs(std::size_t count, std::chrono::milliseconds timeout) const;

private:
    void serve();
    void record(std::string job);

    int listener_ = -1;
    int wake_[2] = {-1, -1};
    std::uint16_t port_ = 0;
    std::optional<std::filesystem::path> output_dir_;
    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    std::vector<std::string> jobs_;
    std::atomic<ScriptedState> state_{ScriptedState::online};
    std::thread thread_;
};

// A loopback port on which nothing listens right now (for refused connections).
std::uint16_t unused_loopback_port();

}  // namespace vellora::tools
