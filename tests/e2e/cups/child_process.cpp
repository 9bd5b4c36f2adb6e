/*
 * Starts programs with posix_spawn and collects their exit status. ChildProcess keeps the pid of a
 * program that runs on, while run_program blocks until its program ends; both go through spawn,
 * which merges the environment and redirects the standard streams. A pid_ of -1 means there is
 * nothing left to signal or reap, and running() is where a finished child usually gets that value.
 */
#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

#include "fake_printer_server.h"

extern char** environ;

namespace vellora::testing {

namespace {

// Builds "NAME=value" strings with one entry per name, the values in `extra` replacing inherited
// ones. The split is at the first '=', so "A=b=c" gives A the value "b=c".
std::vector<std::string> merged_environment(const std::map<std::string, std::string>& extra) {
    std::map<std::string, std::string> all;
    for (char** e = environ; *e; ++e) {
        std::string entry(*e);
        auto eq = entry.find('=');
        if (eq != std::string::npos) all[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& [k, v] : extra) all[k] = v;
    std::vector<std::string> out;
    for (const auto& [k, v] : all) out.push_back(k + "=" + v);
    return out;
}

pid_t spawn(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
            const std::string& output_file) {
    std::vector<std::string> environment = merged_environment(env);
    std::vector<char*> args, envp;
    // These pointers refer to the strings in argv and `environment`, which must stay alive and
    // unchanged until posix_spawnp returns.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output_file.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // Must come after the open of descriptor 1: done earlier, standard error would go to the
    // parent's standard output.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int status = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return status == 0 ? pid : -1;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                           const std::string& output_file)
    : pid_(spawn(argv, env, output_file)) {
    if (pid_ < 0) throw std::runtime_error("cannot start " + argv.at(0));
}

ChildProcess::~ChildProcess() { stop(); }

// Also reaps: a finished child is collected here and its pid forgotten, so a later kill cannot hit
// another process that was given the same number.
bool ChildProcess::running() {
    if (pid_ < 0) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
    }
    return true;
}

// Does nothing once the child is gone, so the destructor may follow an explicit call.
void ChildProcess::stop() {
    if (!running()) return;
    kill(pid_, SIGTERM);
    if (!wait_until(std::chrono::seconds(5), [this] { return !running(); })) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
}

int run_program(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                const std::string& output_file) {
    pid_t pid = spawn(argv, env, output_file);
    if (pid < 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    // A program ended by a signal gives -1 too, the same as one that did not start.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int free_loopback_port() { return tools::unused_loopback_port(); }

bool wait_until(std::chrono::milliseconds limit, const std::function<bool()>& ready) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (ready()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // One last check after the limit, so even a limit of 0 asks once.
    return ready();
}

}  // namespace vellora::testing
