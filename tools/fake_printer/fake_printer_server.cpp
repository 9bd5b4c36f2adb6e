#include "fake_printer_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace vellora::tools {

FakePrinterServer::FakePrinterServer(std::uint16_t port, std::optional<std::filesystem::path> output_dir,
                                     const std::string& listen_address)
    : output_dir_(std::move(output_dir)) {
    const std::string where = listen_address + ":" + std::to_string(port);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    // Loopback only: a test printer never answers from outside this machine.
    if (::inet_pton(AF_INET, listen_address.c_str(), &address.sin_addr) != 1 ||
        (ntohl(address.sin_addr.s_addr) >> 24) != 127) {
        throw std::runtime_error("écoute sur " + where + " refusée: pas une adresse de bouclage");
    }
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
    int yes = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 16) != 0 ||
        ::pipe2(wake_, O_CLOEXEC) != 0) {
        const std::string reason = std::strerror(errno);
        ::close(listener_);
        throw std::runtime_error("écoute sur " + where + " impossible: " + reason);
    }
    socklen_t size = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
}

FakePrinterServer::~FakePrinterServer() {
    (void)!::write(wake_[1], "x", 1);
    // The descriptors may be closed only after the join, since the thread polls them until it
    // returns.
    thread_.join();
    ::close(listener_);
    ::close(wake_[0]);
    ::close(wake_[1]);
}

std::vector<std::string> FakePrinterServer::jobs() const {
    std::lock_guard lock(mutex_);
    return jobs_;
}

bool FakePrinterServer::wait_for_jobs(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // The lock is released while waiting and the count is tested first, so jobs that came before
    // the call count too.
    return arrived_.wait_for(lock, timeout, [&] { return jobs_.size() >= count; });
}

void FakePrinterServer::set_state(ScriptedState state) { state_ = state; }

void FakePrinterServer::record(std::string job) {
    // Held through the file write, so a caller that sees the job in the list also finds its file
    // already renamed.
    std::lock_guard lock(mutex_);
    if (output_dir_) {
        char name[32];
        // The number comes from the jobs already kept: with none the name is job-0001.bin.
        std::snprintf(name, sizeof name, "job-%04zu.bin", jobs_.size() + 1);
        const auto final_path = *output_dir_ / name;
        const auto partial = *output_dir_ / (std::string(name) + ".part");
        {
            // The inner block closes the stream, and so writes out its buffer, before the rename
            // makes the file visible.
            std::ofstream out(partial, std::ios::binary);
            out.write(job.data(), static_cast<std::streamsize>(job.size()));
        }
        std::filesystem::rename(partial, final_path);
    }
    jobs_.push_back(std::move(job));
    arrived_.notify_all();
}

// One connection at a time, as a receipt printer serves them.
void FakePrinterServer::serve() {
    for (;;) {
        pollfd waiting[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(waiting, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // The byte in the pipe is never read, so it stays readable and ends this loop even if the
        // inner one saw it first.
        if (waiting[1].revents) return;
        int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        std::string job;
        // Lives as long as the connection, so each read resumes the search for requests where the
        // last one stopped.
        std::size_t scanned = 0;
        char buffer[16384];
        bool stopping = false;
        for (;;) {
            pollfd reading[2] = {{client, POLLIN, 0}, {wake_[0], POLLIN, 0}};
            if (::poll(reading, 2, -1) < 0 && errno != EINTR) break;
            if (reading[1].revents) {
                // Bytes received so far still go through the job test below before the thread
                // ends.
                stopping = true;
                break;
            }
            if (!reading[0].revents) continue;
            ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n < 0 && errno == EINTR) continue;
            // Zero means the peer has finished sending; an error also ends the job, with what had
            // arrived.
            if (n <= 0) break;
            job.append(buffer, static_cast<size_t>(n));
            const std::string answers = realtime_answers(job, scanned, state_);
            // MSG_NOSIGNAL keeps a peer that has already closed from killing the process with
            // SIGPIPE.
            if (!answers.empty()) (void)!::send(client, answers.data(), answers.size(), MSG_NOSIGNAL);
        }
        ::close(client);
        // A connection that sent nothing (a probe) or only asked for the status is no job.
        if (!only_status_requests(job)) record(std::move(job));
        if (stopping) return;
    }
}

std::uint16_t unused_loopback_port() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    // The chosen port must be read before the socket is closed.
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
}

}  // namespace vellora::tools
