#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vellora::testing {

// A program started with extra environment variables, stopped (SIGTERM, then
// SIGKILL) and reaped when the object goes.
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                 const std::string& output_file = "/dev/null");
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    bool running();
    void stop();

private:
    pid_t pid_ = -1;
};

// Runs a program to its end; returns its exit status (-1 when it could not
// start). Its output (standard output and error) goes to `output_file`.
int run_program(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                const std::string& output_file = "/dev/null");

// A loopback port nothing listens on right now.
int free_loopback_port();

// Polls `ready` every 50 ms until it answers true or the time is up.
bool wait_until(std::chrono::milliseconds limit, const std::function<bool()>& ready);

}  // namespace vellora::testing
