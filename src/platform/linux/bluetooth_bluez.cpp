// BlueZ (libbluetooth): HCI inquiry and AF_BLUETOOTH RFCOMM sockets.
#include "platform/bluetooth.h"

#include <bluetooth/bluetooth.h>
#include <bluetooth/hci.h>
#include <bluetooth/hci_lib.h>
#include <bluetooth/rfcomm.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <system_error>

namespace vellora::platform {

namespace {

using Clock = std::chrono::steady_clock;

// Names are read after the inquiry, at most this long per device and in all,
// so devices that stop answering cannot stretch the scan much past its duration.
constexpr auto NAME_TIMEOUT_EACH = std::chrono::milliseconds(2000);
constexpr auto NAME_TIMEOUT_TOTAL = std::chrono::milliseconds(5000);

std::string reason(int error) { return std::system_category().message(error); }

[[noreturn]] void bluetooth_fail(const std::string& step, int error) {
    throw BluetoothError(step + ": " + reason(error));
}

// Owns one file descriptor and closes it on every way out, including a constructor that throws
// halfway. Copying is deleted because two owners would close the same number twice.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

private:
    int fd_;
};

// BlueZ keeps addresses least significant octet first.
bdaddr_t to_bdaddr(const BluetoothAddress& address) {
    bdaddr_t result{};
    // address[0], the most significant octet, lands in b[5]. from_bdaddr applies the same
    // mirroring, so a round trip gives the address back unchanged.
    for (std::size_t i = 0; i < 6; ++i) result.b[i] = address[5 - i];
    return result;
}

BluetoothAddress from_bdaddr(const bdaddr_t& address) {
    BluetoothAddress result{};
    for (std::size_t i = 0; i < 6; ++i) result[i] = address.b[5 - i];
    return result;
}

// Waits until the socket is ready for `events` or the deadline passes; 0 or an errno value.
int wait_for(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        // Worked out anew on each pass, so interrupted waits do not push the deadline back. Less
        // than a whole millisecond truncates to 0 and counts as expired.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return ETIMEDOUT;
        pollfd entry{fd, events, 0};
        // One poll lasts at most 60 s, which keeps the value within int; a deadline 150 s away
        // takes passes of about 60, 60 and 30 s.
        int n = ::poll(&entry, 1, static_cast<int>(std::min<long long>(left, 60000)));
        // Errors and hang-ups also end the wait with 0, so the caller learns of them from its next
        // call on the socket.
        if (n > 0) return 0;
        if (n < 0 && errno != EINTR) return errno;
    }
}

// Non-blocking throughout, so poll bounds the connection, each send and each read.
class RfcommStream final : public ByteStream {
public:
    RfcommStream(const BluetoothAddress& address, int channel, std::chrono::milliseconds timeout)
        : socket_(::socket(AF_BLUETOOTH, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, BTPROTO_RFCOMM)),
          timeout_(timeout) {
        if (!socket_.valid()) bluetooth_fail("création du socket RFCOMM", errno);
        sockaddr_rc target{};
        target.rc_family = AF_BLUETOOTH;
        target.rc_bdaddr = to_bdaddr(address);
        target.rc_channel = static_cast<std::uint8_t>(channel);
        if (::connect(socket_.get(), reinterpret_cast<const sockaddr*>(&target), sizeof(target)) != 0) {
            if (errno != EINPROGRESS) bluetooth_fail("connexion", errno);
            if (int error = wait_for(socket_.get(), POLLOUT, Clock::now() + timeout); error != 0)
                bluetooth_fail("connexion", error);
            int error = 0;
            socklen_t size = sizeof(error);
            if (::getsockopt(socket_.get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
            if (error != 0) bluetooth_fail("connexion", error);
        }
    }

    void send_all(std::string_view data) override {
        // One deadline covers the waits for the whole buffer, however many partial sends it takes.
        const auto deadline = Clock::now() + timeout_;
        while (!data.empty()) {
            // MSG_NOSIGNAL makes a closed connection return EPIPE; without it SIGPIPE would by
            // default end the process.
            const ssize_t sent = ::send(socket_.get(), data.data(), data.size(), MSG_NOSIGNAL);
            if (sent >= 0) {
                data.remove_prefix(static_cast<std::size_t>(sent));
            } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
                if (int error = wait_for(socket_.get(), POLLOUT, deadline); error != 0) bluetooth_fail("envoi", error);
            } else if (errno != EINTR) {
                bluetooth_fail("envoi", errno);
            }
        }
    }

    // An empty string means that nothing was read this time, whereas a connection closed by the
    // other end throws, so callers can tell silence from the end.
    std::string receive(std::size_t max, std::chrono::milliseconds wait) override {
        if (wait_for(socket_.get(), POLLIN, Clock::now() + wait) != 0) return {};
        std::string got(max, '\0');
        ssize_t n;
        do {
            n = ::recv(socket_.get(), got.data(), max, 0);
        } while (n < 0 && errno == EINTR);
        // Readiness is only a hint: if the data is gone by now, the non-blocking read gives
        // EAGAIN, which counts as nothing received.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return {};
        if (n < 0) bluetooth_fail("lecture", errno);
        if (n == 0) throw BluetoothError("lecture: connexion fermée par l'imprimante");
        got.resize(static_cast<std::size_t>(n));
        return got;
    }

    // RFCOMM has no half-close a printer would notice: the job ends with the connection.
    void finish() override {}

private:
    Descriptor socket_;
    std::chrono::milliseconds timeout_;
};

class BluezStack final : public BluetoothStack {
public:
    // Picks an adapter, runs the inquiry, then asks the devices found for their names one after
    // another. Adapter and inquiry failures are reported in the result instead of thrown, and a
    // name that cannot be read leaves that entry's name empty while the device stays listed.
    BluetoothInquiry inquire(std::chrono::seconds duration) override {
        BluetoothInquiry result;
        const int device = hci_get_route(nullptr);
        if (device < 0) {
            result.outcome = BluetoothInquiry::Outcome::unavailable;
            const bool no_stack = errno == EAFNOSUPPORT || errno == EPROTONOSUPPORT;
            result.error = no_stack ? "le système n'a pas de pile Bluetooth" : "aucun adaptateur Bluetooth";
            return result;
        }
        Descriptor hci(hci_open_dev(device));
        if (!hci.valid()) {
            result.outcome = BluetoothInquiry::Outcome::failed;
            result.error = "ouverture de l'adaptateur Bluetooth: " + reason(errno);
            return result;
        }

        // The inquiry length counts in units of 1.28 s (at most 48).
        const int units = std::clamp(static_cast<int>(std::lround(duration.count() / 1.28)), 1, 48);
        inquiry_info* found = nullptr;
        // Because found is null, the library allocates the array of up to 255 answers itself. The
        // flush flag drops devices remembered from earlier inquiries. A duration of 10 s arrives
        // here as 8 units (10 / 1.28 = 7.8, rounded), about 10.2 s.
        const int count = hci_inquiry(device, units, 255, nullptr, &found, IREQ_CACHE_FLUSH);
        // Saved at once, since later calls may overwrite errno before the message is built.
        const int inquiry_error = errno;
        // Frees the library's array on every return below and also when building the list throws.
        struct Release {
            inquiry_info* info;
            ~Release() { bt_free(info); }
        } release{found};
        if (count < 0) {
            result.outcome = BluetoothInquiry::Outcome::failed;
            result.error = "recherche Bluetooth: " + reason(inquiry_error);
            return result;
        }

        const auto names_deadline = Clock::now() + NAME_TIMEOUT_TOTAL;
        for (int i = 0; i < count; ++i) {
            const inquiry_info& info = found[i];
            BluetoothDeviceInfo entry;
            entry.address = from_bdaddr(info.bdaddr);
            // The three class bytes come least significant first: {0x80, 0x06, 0x04} becomes
            // 0x040680.
            entry.device_class = static_cast<std::uint32_t>(info.dev_class[0]) |
                                 static_cast<std::uint32_t>(info.dev_class[1]) << 8 |
                                 static_cast<std::uint32_t>(info.dev_class[2]) << 16;
            // With 1500 ms left in all, a device gets 1500 ms instead of 2000. Once nothing is
            // left, the remaining devices are added without asking for their names.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(names_deadline - Clock::now());
            if (left.count() > 0) {
                char name[248] = {};
                bdaddr_t address = info.bdaddr;
                const int wait = static_cast<int>(std::min(left, NAME_TIMEOUT_EACH).count());
                if (hci_read_remote_name(hci.get(), &address, sizeof(name), name, wait) == 0) {
                    // A name that fills all 248 bytes has no terminating zero, so the length is
                    // bounded by the array.
                    entry.name.assign(name, strnlen(name, sizeof(name)));
                }
            }
            result.devices.push_back(std::move(entry));
        }
        return result;
    }

    void rfcomm_send(const BluetoothAddress& address, int channel, std::string_view data,
                     std::chrono::milliseconds timeout) override {
        // The stream lives for this call alone, and its destructor closes the connection. The
        // timeout applies once to connecting and again to sending, so the waits can add up to
        // twice its length.
        RfcommStream stream(address, channel, timeout);
        stream.send_all(data);
    }

    std::unique_ptr<ByteStream> rfcomm_connect(const BluetoothAddress& address, int channel,
                                               std::chrono::milliseconds timeout) override {
        return std::make_unique<RfcommStream>(address, channel, timeout);
    }

    bool library_sockets() const override { return true; }
};

}  // namespace

std::unique_ptr<BluetoothStack> make_system_bluetooth_stack() { return std::make_unique<BluezStack>(); }

}  // namespace vellora::platform
