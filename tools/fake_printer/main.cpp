// fake_printer: a network receipt printer for tests and for trying Vellora
// without hardware. Listens on 127.0.0.1 and writes each job it receives to
// OUTPUT_DIR/job-NNNN.bin.
//
//   fake_printer OUTPUT_DIR [PORT [ETAT]]   (PORT 0 or absent: a free port)
//
// ETAT scripts its answers to status requests (DLE EOT): en_ligne (default),
// papier_bientot_epuise, papier_epuise, capot_ouvert, or muette (no answer).
// Prints "PORT=<n>" once it listens, then runs until stopped (SIGINT/SIGTERM).
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>

#include "fake_printer_server.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) {
        std::cerr << "usage: fake_printer OUTPUT_DIR [PORT [ETAT]]\n";
        return 2;
    }
    const auto state = vellora::tools::scripted_state_named(argc == 4 ? argv[3] : "en_ligne");
    if (!state) {
        std::cerr << "fake_printer: état inconnu " << argv[3]
                  << " (en_ligne, papier_bientot_epuise, papier_epuise, capot_ouvert, muette)\n";
        return 2;
    }
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    // Blocked before the server thread starts, so only sigwait sees them.
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    try {
        const int port = argc >= 3 ? std::atoi(argv[2]) : 0;
        std::filesystem::create_directories(argv[1]);
        vellora::tools::FakePrinterServer server(static_cast<std::uint16_t>(port), std::filesystem::path(argv[1]));
        server.set_state(*state);
        std::cout << "PORT=" << server.port() << std::endl;
        int received = 0;
        sigwait(&stop_signals, &received);
        std::cout << server.jobs().size() << " travaux reçus" << std::endl;
    } catch (const std::exception& e) {
        std::cerr << "fake_printer: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
