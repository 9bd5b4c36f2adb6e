// Start of the dashboard to its first painted frame, and its resident memory
// once shown, against a bare Qt window of the same size started the same way,
// alternating the two in one run. Run it where a display is (xvfb-run) or with
// QT_QPA_PLATFORM=offscreen.
//
//   xvfb-run -a build/bench/dashboard/bench_dashboard_start [ROUNDS]
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

// start_ms runs from just before the spawn to the first painted frame; rss_kib is the memory the
// child reports on the same line.
struct Sample {
    double start_ms = 0;
    long rss_kib = 0;
};

// CLOCK_MONOTONIC is common to the processes of one machine, so the parent's start can be
// subtracted from the child's paint time.
long long monotonic_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

bool run_once(const std::string& program, const char* kind, Sample& out) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(kind), nullptr};
    pid_t pid = 0;
    const long long started = monotonic_ns();
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_fds[1]);
    if (rc != 0) {
        close(pipe_fds[0]);
        return false;
    }
    std::string output;
    char buffer[512];
    for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<size_t>(n));
    close(pipe_fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    long long painted = 0;
    long rss = 0;
    const auto at = output.find("first_paint_ns=");
    if (at == std::string::npos ||
        std::sscanf(output.c_str() + at, "first_paint_ns=%lld rss_kib=%ld", &painted, &rss) != 2)
        return false;
    out.start_ms = static_cast<double>(painted - started) / 1e6;
    out.rss_kib = rss;
    return true;
}

// Sorts its own copy. Needs at least one value; an even count gives the upper middle, so 1, 2, 3,
// 4 gives 3.
template <class T>
T median(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const std::string program = (std::filesystem::path(argv[0]).parent_path() / "bench_dashboard_window").string();
    // Settings and logs in a folder of their own, not the machine's.
    const auto data = std::filesystem::temp_directory_path() / ("vellora-bench-dashboard-" + std::to_string(getpid()));
    std::filesystem::create_directories(data);
    setenv("PROGRAMDATA", data.c_str(), 1);

    std::vector<double> dash_ms, bare_ms;
    std::vector<long> dash_kib, bare_kib;
    Sample s;
    run_once(program, "dashboard", s);  // warm the file cache once for each
    run_once(program, "bare", s);
    for (int i = 0; i < rounds; ++i) {
        if (!run_once(program, "dashboard", s)) return std::fprintf(stderr, "dashboard did not report\n"), 1;
        dash_ms.push_back(s.start_ms);
        dash_kib.push_back(s.rss_kib);
        if (!run_once(program, "bare", s)) return std::fprintf(stderr, "bare window did not report\n"), 1;
        bare_ms.push_back(s.start_ms);
        bare_kib.push_back(s.rss_kib);
    }
    std::filesystem::remove_all(data);

    const double dm = median(dash_ms), bm = median(bare_ms);
    const long dk = median(dash_kib), bk = median(bare_kib);
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    std::printf("platform: %s, %d rounds each, medians\n", platform ? platform : "(default)", rounds);
    std::printf("start to first painted frame: dashboard %.1f ms, bare window %.1f ms, ratio %.2f (target <= 1.50)\n",
                dm, bm, dm / bm);
    std::printf(
        "resident memory once shown: dashboard %.1f MiB, bare window %.1f MiB, difference %.1f MiB "
        "(target <= 20)\n",
        dk / 1024.0, bk / 1024.0, (dk - bk) / 1024.0);
    std::printf("min start: dashboard %.1f ms, bare %.1f ms\n", *std::min_element(dash_ms.begin(), dash_ms.end()),
                *std::min_element(bare_ms.begin(), bare_ms.end()));
    return 0;
}
