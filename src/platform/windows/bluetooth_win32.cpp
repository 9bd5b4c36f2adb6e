// Windows Bluetooth: the Bluetooth API inquiry and Winsock AF_BTH / BTHPROTO_RFCOMM sockets.
#include <winsock2.h>
#include <ws2bth.h>
#include <windows.h>
#include <bluetoothapis.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/bluetooth.h"
#include "platform/windows/bluetooth_inquiry_filter.h"
#include "platform/windows/system_message.h"
#include "platform/windows/wide_string.h"

namespace vellora::platform {

namespace {

using Clock = std::chrono::steady_clock;

// The code is passed in, not read here, because another socket call could replace the thread's
// last error first. It never returns, so callers need nothing after it.
[[noreturn]] void bluetooth_fail(const std::string& step, int error) {
    throw BluetoothError(step + ": " + system_message(static_cast<DWORD>(error)));
}

// One WSAStartup / WSACleanup pair per call: Winsock counts them.
class WinsockSession {
public:
    // Stores the outcome instead of throwing, so the owner can report it in its own words.
    // WSAStartup returns its error directly; WSAGetLastError is of no use before Winsock has
    // started.
    WinsockSession() {
        WSADATA data;
        error_ = WSAStartup(MAKEWORD(2, 2), &data);
    }
    ~WinsockSession() {
        // A failed WSAStartup is not counted, so undoing it here would take away the count of
        // another user in the process.
        if (error_ == 0) WSACleanup();
    }
    // A copy would call WSACleanup twice for one WSAStartup.
    WinsockSession(const WinsockSession&) = delete;
    WinsockSession& operator=(const WinsockSession&) = delete;
    int error() const { return error_; }

private:
    int error_;
};

// Owns one socket and closes it at the end of its scope. It may hold INVALID_SOCKET, so the result
// of socket() can be wrapped first and tested with valid() afterwards.
class Socket {
public:
    explicit Socket(SOCKET handle) : handle_(handle) {}
    ~Socket() {
        if (handle_ != INVALID_SOCKET) closesocket(handle_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    SOCKET get() const { return handle_; }
    bool valid() const { return handle_ != INVALID_SOCKET; }

private:
    SOCKET handle_;
};

// Waits until the socket can be written (or, while connecting, has failed) or
// the deadline passes. 0 when ready, WSAETIMEDOUT on time-out, else the error.
int wait_writable(SOCKET socket, Clock::time_point deadline, bool& failed) {
    // A return of 0 does not yet mean success: while connecting, the caller must look at this flag
    // too.
    failed = false;
    // The time left is worked out again on each call, so the repeated waits of send_all share one
    // time budget. The cast rounds down: 0.9 ms left counts as 0, a time-out.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return WSAETIMEDOUT;
    fd_set writable;
    fd_set broken;
    FD_ZERO(&writable);
    FD_ZERO(&broken);
    FD_SET(socket, &writable);
    // Winsock reports a failed non-blocking connection in the exception set, not in the write set.
    // Without this a refused connection would look like a time-out.
    FD_SET(socket, &broken);
    // 2500 ms becomes 2 s and 500000 µs. Winsock ignores select's first argument, hence the 0
    // below.
    timeval wait{static_cast<long>(left.count() / 1000), static_cast<long>((left.count() % 1000) * 1000)};
    int n = select(0, nullptr, &writable, &broken, &wait);
    if (n == 0) return WSAETIMEDOUT;
    if (n == SOCKET_ERROR) return WSAGetLastError();
    failed = FD_ISSET(socket, &broken) != 0;
    return 0;
}

// Non-blocking throughout, so select bounds the connection, each send and each read.
class RfcommStream final : public ByteStream {
public:
    RfcommStream(const BluetoothAddress& address, int channel, std::chrono::milliseconds timeout)
        : socket_(::socket(AF_BTH, SOCK_STREAM, BTHPROTO_RFCOMM)), timeout_(timeout) {
        if (int error = winsock_.error(); error != 0) bluetooth_fail("initialisation de Winsock", error);
        if (!socket_.valid()) bluetooth_fail("création du socket RFCOMM", WSAGetLastError());
        u_long non_blocking = 1;
        if (ioctlsocket(socket_.get(), FIONBIO, &non_blocking) != 0)
            bluetooth_fail("création du socket RFCOMM", WSAGetLastError());

        SOCKADDR_BTH target{};
        target.addressFamily = AF_BTH;
        for (std::uint8_t octet : address) target.btAddr = (target.btAddr << 8) | octet;
        target.port = static_cast<ULONG>(channel);
        if (connect(socket_.get(), reinterpret_cast<const sockaddr*>(&target), sizeof(target)) == SOCKET_ERROR) {
            int error = WSAGetLastError();
            if (error != WSAEWOULDBLOCK) bluetooth_fail("connexion", error);
            bool broken = false;
            if (error = wait_writable(socket_.get(), Clock::now() + timeout, broken); error != 0)
                bluetooth_fail("connexion", error);
            if (broken) {
                int size = sizeof(error);
                getsockopt(socket_.get(), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size);
                bluetooth_fail("connexion", error != 0 ? error : WSAECONNREFUSED);
            }
        }
    }

    void send_all(std::string_view data) override {
        // One deadline for the whole call: a printer that takes the data slowly does not get a new
        // time-out for each piece.
        const auto deadline = Clock::now() + timeout_;
        while (!data.empty()) {
            // send takes its length as an int, and 0x7fffffff is the largest one.
            const int chunk = static_cast<int>(std::min<std::size_t>(data.size(), 0x7fffffff));
            const int sent = send(socket_.get(), data.data(), chunk, 0);
            if (sent != SOCKET_ERROR) {
                // send may take less than it was offered; the rest goes in the next turn.
                data.remove_prefix(static_cast<std::size_t>(sent));
                continue;
            }
            int error = WSAGetLastError();
            // WSAEWOULDBLOCK means the send buffer is full, so the loop waits for room and tries
            // again.
            if (error != WSAEWOULDBLOCK) bluetooth_fail("envoi", error);
            bool broken = false;
            if (error = wait_writable(socket_.get(), deadline, broken); error != 0) bluetooth_fail("envoi", error);
        }
    }

    std::string receive(std::size_t max, std::chrono::milliseconds wait) override {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(socket_.get(), &readable);
        timeval limit{static_cast<long>(wait.count() / 1000), static_cast<long>((wait.count() % 1000) * 1000)};
        const int n = select(0, &readable, nullptr, nullptr, &limit);
        if (n == SOCKET_ERROR) bluetooth_fail("lecture", WSAGetLastError());
        // An empty string means that nothing came within the wait. A closed connection throws
        // below, so the caller can tell the two apart.
        if (n == 0) return {};
        std::string got(max, '\0');
        const int read = recv(socket_.get(), got.data(), static_cast<int>(std::min<std::size_t>(max, 0x7fffffff)), 0);
        if (read == SOCKET_ERROR) {
            // recv can find nothing even after select reported data; that counts as silence, not
            // as a fault.
            if (WSAGetLastError() == WSAEWOULDBLOCK) return {};
            bluetooth_fail("lecture", WSAGetLastError());
        }
        // recv gives 0 when the peer has closed the connection in an orderly way.
        if (read == 0) throw BluetoothError("lecture: connexion fermée par l'imprimante");
        got.resize(static_cast<std::size_t>(read));
        return got;
    }

    // RFCOMM has no half-close a printer would notice: the job ends with the connection.
    void finish() override {}

private:
    WinsockSession winsock_;  // before the socket: it must outlive it
    Socket socket_;
    std::chrono::milliseconds timeout_;
};

class WindowsBluetoothStack final : public BluetoothStack {
public:
    BluetoothInquiry inquire(std::chrono::seconds duration) override {
        BluetoothInquiry result;

        BLUETOOTH_FIND_RADIO_PARAMS radio_params{};
        radio_params.dwSize = sizeof(radio_params);
        HANDLE radio = nullptr;
        HBLUETOOTH_RADIO_FIND radios = BluetoothFindFirstRadio(&radio_params, &radio);
        if (radios == nullptr) {
            result.outcome = BluetoothInquiry::Outcome::unavailable;
            result.error = "aucun adaptateur Bluetooth";
            return result;
        }
        // Only the presence of a radio matters here. Both handles are released before the search,
        // which does not use them.
        CloseHandle(radio);
        BluetoothFindRadioClose(radios);

        // Remembered devices are asked for as well; seen_by_inquiry drops those that are not in
        // range. For the duration, 10 s gives 10 / 1.28 = 7.8, rounded to 8 units, so about 10.24
        // s; 0 s is raised to one unit.
        BLUETOOTH_DEVICE_SEARCH_PARAMS params{};
        params.dwSize = sizeof(params);
        params.fReturnAuthenticated = TRUE;
        params.fReturnRemembered = TRUE;
        params.fReturnUnknown = TRUE;
        params.fReturnConnected = TRUE;
        params.fIssueInquiry = TRUE;  // a fresh inquiry; the list is then filtered to what it saw
        // The multiplier counts in units of 1.28 s (at most 48).
        params.cTimeoutMultiplier =
            static_cast<UCHAR>(std::clamp(static_cast<int>(std::lround(duration.count() / 1.28)), 1, 48));
        params.hRadio = nullptr;  // every radio

        SYSTEMTIME inquiry_start{};
        // Taken just before the search and in UTC, because the filter compares it with stLastSeen.
        // Taken later, it would drop devices that answered early.
        GetSystemTime(&inquiry_start);
        BLUETOOTH_DEVICE_INFO info{};
        info.dwSize = sizeof(info);
        HBLUETOOTH_DEVICE_FIND found = BluetoothFindFirstDevice(&params, &info);
        if (found == nullptr) {
            DWORD error = GetLastError();
            // A search that finds nothing ends with ERROR_NO_MORE_ITEMS. That is no failure: the
            // outcome keeps its initial value and the list stays empty.
            if (error != ERROR_NO_MORE_ITEMS) {
                result.outcome = BluetoothInquiry::Outcome::failed;
                result.error = "recherche Bluetooth: " + system_message(error);
            }
            return result;
        }
        for (;;) {
            if (seen_by_inquiry(info, inquiry_start)) {
                BluetoothDeviceInfo entry;
                // rgBytes holds the lowest byte first, so the order is turned round: address[0]
                // comes from rgBytes[5].
                for (std::size_t i = 0; i < 6; ++i) entry.address[i] = info.Address.rgBytes[5 - i];
                // A Bluetooth class of device has 24 bits.
                entry.device_class = info.ulClassofDevice & 0xFFFFFF;
                // The length is bounded in case a name fills the array without a terminating zero.
                entry.name = narrow(std::wstring(info.szName, wcsnlen(info.szName, BLUETOOTH_MAX_NAME_SIZE)));
                result.devices.push_back(std::move(entry));
            }

            // Cleared so that nothing of the previous device remains; the API also needs dwSize to
            // be set again.
            info = BLUETOOTH_DEVICE_INFO{};
            info.dwSize = sizeof(info);
            if (!BluetoothFindNextDevice(found, &info)) {
                DWORD error = GetLastError();
                // A failure in mid-list marks the result as failed but keeps the devices already
                // gathered.
                if (error != ERROR_NO_MORE_ITEMS) {
                    result.outcome = BluetoothInquiry::Outcome::failed;
                    result.error = "recherche Bluetooth: " + system_message(error);
                }
                break;
            }
        }
        BluetoothFindDeviceClose(found);
        return result;
    }

    void rfcomm_send(const BluetoothAddress& address, int channel, std::string_view data,
                     std::chrono::milliseconds timeout) override {
        // One connection per job: leaving the scope closes it, which ends the job, also when
        // send_all throws.
        RfcommStream stream(address, channel, timeout);
        stream.send_all(data);
    }

    std::unique_ptr<ByteStream> rfcomm_connect(const BluetoothAddress& address, int channel,
                                               std::chrono::milliseconds timeout) override {
        // The stream carries its own WinsockSession, so it does not depend on this object staying
        // alive.
        return std::make_unique<RfcommStream>(address, channel, timeout);
    }

    bool library_sockets() const override { return false; }
};

}  // namespace

std::unique_ptr<BluetoothStack> make_system_bluetooth_stack() { return std::make_unique<WindowsBluetoothStack>(); }

}  // namespace vellora::platform
