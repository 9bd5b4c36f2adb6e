// The real Win32 seams (run under Wine in the cross build): failures come
// back as false with the system's text, and a TCP job reaches a listener.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <thread>

#include <gtest/gtest.h>

#include "device/print_transports.h"
#include "device/printer_discovery.h"
#include "support/log_capture.h"

namespace vellora {
namespace {

// A one-connection Winsock listener on 127.0.0.1 that keeps what it reads.
class OneJobListener {
public:
    OneJobListener() {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        listener_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 1);
        int size = sizeof address;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
        // Bounded: a connection must come within 10 s and say each part within 10 s.
        thread_ = std::thread([this] {
            fd_set waiting;
            FD_ZERO(&waiting);
            FD_SET(listener_, &waiting);
            timeval limit{10, 0};
            if (::select(0, &waiting, nullptr, nullptr, &limit) != 1) return;
            SOCKET client = ::accept(listener_, nullptr, nullptr);
            if (client == INVALID_SOCKET) return;
            const DWORD read_limit_ms = 10000;
            ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&read_limit_ms),
                         sizeof read_limit_ms);
            char buffer[4096];
            int n;
            while ((n = ::recv(client, buffer, sizeof buffer, 0)) > 0) received_.append(buffer, n);
            closesocket(client);
        });
    }
    ~OneJobListener() {
        closesocket(listener_);
        if (thread_.joinable()) thread_.join();
        WSACleanup();
    }
    int port() const { return port_; }
    // Waits for the connection to end and gives what it carried.
    std::string job() {
        thread_.join();
        return received_;
    }

private:
    SOCKET listener_;
    int port_ = 0;
    std::string received_;
    std::thread thread_;
};

TEST(Win32Seams, NetworkJobIsSentWholeAndHalfClosed) {
    testing::LogCapture log;
    OneJobListener listener;
    const Bytes job("\x1b@Ticket\x00\xff\n", 11);
    ASSERT_TRUE(print_via_network("127.0.0.1", job, listener.port()));
    EXPECT_EQ(listener.job(), job);
    EXPECT_TRUE(log.has("INFO", "Impression reussie (reseau TCP) sur 127.0.0.1:" + std::to_string(listener.port())));
}

TEST(Win32Seams, UnknownPrinterAndPortFail) {
    testing::LogCapture log;
    EXPECT_FALSE(print_raw("Imprimante Vellora absente", "x"));
    EXPECT_EQ(log.count_containing("Erreur impression spouleur Imprimante Vellora absente: OpenPrinter ("), 1);
    EXPECT_EQ(paper_name(detect_printer_width("Imprimante Vellora absente")), "58mm");
    EXPECT_FALSE(print_raw_com("COM199", "x"));
    EXPECT_EQ(log.count_containing("Erreur impression COM COM199: ouverture de COM199"), 1);
    // Names that are no COM port are refused before CreateFile: the file exists.
    for (const char* path :
         {R"(C:\windows\win.ini)", R"(\\.\C:\windows\win.ini)", R"(\\localhost\c$\windows\win.ini)"}) {
        EXPECT_FALSE(print_raw_com(path, "x"));
        EXPECT_EQ(log.count_containing(std::string("Erreur impression COM ") + path + ": ouverture de " + path +
                                       ": ce n'est pas un port COM"),
                  1)
            << path;
    }
}

}  // namespace
}  // namespace vellora
