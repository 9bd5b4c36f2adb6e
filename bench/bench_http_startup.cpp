// Starts a program and reports how long it takes until GET /health on
// 127.0.0.1:PORT first answers 200. The program keeps running; its process id
// is printed for the caller to measure and stop it.
//   bench_http_startup free-port          prints a free loopback port
//   bench_http_startup PROGRAM PORT [ARG...]
//                                         prints "first_health_ms=.. pid=.."
// (e.g. PROGRAM /usr/bin/wine with ARG Vellora.exe; LIMIT_S sets the wait, default 10 s)
#include <fcntl.h>
#include <httplib.h>
#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "fake_printer_server.h"

extern char** environ;

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "free-port") {
        std::printf("%d\n", static_cast<int>(vellora::tools::unused_loopback_port()));
        return 0;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_http_startup free-port | PROGRAM PORT [ARG...]\n");
        return 2;
    }
    const int port = std::atoi(argv[2]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> child_argv{argv[1]};
    for (int i = 3; i < argc; ++i) child_argv.push_back(argv[i]);
    child_argv.push_back(nullptr);
    pid_t pid = -1;
    const auto start = std::chrono::steady_clock::now();
    if (posix_spawn(&pid, argv[1], &actions, nullptr, child_argv.data(), environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", argv[1]);
        return 1;
    }
    posix_spawn_file_actions_destroy(&actions);
    const char* limit_s = std::getenv("LIMIT_S");
    const auto limit = start + std::chrono::seconds(limit_s != nullptr ? std::atoi(limit_s) : 10);
    while (std::chrono::steady_clock::now() < limit) {
        httplib::Client client("127.0.0.1", port);
        client.set_connection_timeout(0, 200000);
        auto res = client.Get("/health");
        if (res && res->status == 200) {
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            std::printf("first_health_ms=%.1f pid=%d\n", ms, static_cast<int>(pid));
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    std::printf("first_health_ms=none pid=%d\n", static_cast<int>(pid));
    return 1;
}
