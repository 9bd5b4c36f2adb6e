#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fstream>
#include <optional>
#include <system_error>

#include "platform/linux/poll_input.h"
#include "platform/linux/serial_sysfs.h"
#include "platform/serial_port.h"

namespace vellora::platform {

namespace fs = std::filesystem;

namespace {

std::string first_line(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    return line;
}

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// The USB device above a tty's device, if it sits on USB.
std::optional<fs::path> usb_device_of(fs::path device) {
    for (int level = 0; level < 4 && device.has_parent_path(); ++level) {
        if (fs::exists(device / "idVendor")) return device;
        device = device.parent_path();
    }
    return std::nullopt;
}

std::optional<SerialPortInfo> describe(const fs::directory_entry& tty, const std::string& dev_dir) {
    const std::string name = tty.path().filename().string();
    std::error_code ignored;
    if (name.rfind("rfcomm", 0) == 0) {
        return SerialPortInfo{dev_dir + name, "Port Bluetooth RFCOMM (" + name + ")", "BLUETOOTH\\RFCOMM"};
    }
    const fs::path device_link = tty.path() / "device";
    if (!fs::exists(device_link, ignored)) return std::nullopt;  // virtual ttys and ptys
    const fs::path device = fs::canonical(device_link, ignored);
    if (device.empty() || device.filename() == "serial8250") return std::nullopt;
    if (auto usb = usb_device_of(device)) {
        std::string description = first_line(*usb / "product");
        std::string hardware_id =
            "USB VID:PID=" + upper(first_line(*usb / "idVendor")) + ":" + upper(first_line(*usb / "idProduct"));
        if (std::string serial = first_line(*usb / "serial"); !serial.empty()) hardware_id += " SER=" + serial;
        return SerialPortInfo{dev_dir + name, description.empty() ? name : description, hardware_id};
    }
    const fs::path subsystem = fs::canonical(device / "subsystem", ignored);
    return SerialPortInfo{dev_dir + name, name, upper(subsystem.filename().string())};
}

[[noreturn]] void serial_fail(const std::string& step, int error) {
    throw SerialError(step + ": " + std::system_category().message(error));
}

speed_t speed_for(int baudrate) {
    switch (baudrate) {
        case 1200: return B1200;
        case 2400: return B2400;
        case 4800: return B4800;
        case 9600: return B9600;
        case 19200: return B19200;
        case 38400: return B38400;
        case 57600: return B57600;
        case 115200: return B115200;
        case 230400: return B230400;
        default: throw SerialError("débit non pris en charge: " + std::to_string(baudrate));
    }
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    void reset(int fd) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

[[noreturn]] void not_a_port(const std::string& device) {
    throw SerialError("ouverture de " + device + ": ce n'est pas un port série (terminal sous /dev/)");
}

// Unix98 pseudo-terminal slaves (/dev/pts/N) have these majors and no /sys entry.
bool is_pty_slave_major(unsigned int major_number) { return major_number >= 136 && major_number <= 143; }

// Terminals that are no serial port although /sys files them as ttys: the
// controlling terminal, the console and /dev/ptmx (major 5), the virtual
// consoles (major 4 below minor 64; 64 and on are ttyS), legacy BSD ptys
// (majors 2 and 3) and Unix98 pty masters.
bool is_other_terminal(unsigned int major_number, unsigned int minor_number) {
    return major_number == 5 || (major_number == 4 && minor_number < 64) || major_number == 2 || major_number == 3 ||
           (major_number >= 128 && major_number <= 135);
}

// Before anything is opened: the path, symbolic links followed, must be a
// character device under /dev/ that the kernel files as a terminal. Opening
// is not harmless for every device (/dev/watchdog arms a watchdog on open),
// so the kind of device is read from /sys, not from the open descriptor.
dev_t terminal_device(const std::string& device) {
    std::error_code ec;
    const fs::path real = fs::canonical(device, ec);
    if (ec) serial_fail("ouverture de " + device, ec.value());
    if (real.string().rfind("/dev/", 0) != 0) not_a_port(device);
    struct stat info {};
    if (::stat(real.c_str(), &info) != 0) serial_fail("ouverture de " + device, errno);
    if (!S_ISCHR(info.st_mode)) not_a_port(device);
    const unsigned int major_number = major(info.st_rdev), minor_number = minor(info.st_rdev);
    if (is_other_terminal(major_number, minor_number)) not_a_port(device);
    if (is_pty_slave_major(major_number)) {
        if (!pseudo_terminal_ports_allowed()) not_a_port(device);
    } else {
        const fs::path subsystem = fs::canonical(
            "/sys/dev/char/" + std::to_string(major_number) + ":" + std::to_string(minor_number) + "/subsystem", ec);
        if (ec || subsystem.filename() != "tty") not_a_port(device);
    }
    return info.st_rdev;
}

// One port opened at 8N1 without flow control, locked for this job alone.
class LinuxSerialStream final : public ByteStream {
public:
    LinuxSerialStream(const std::string& device, int baudrate, std::chrono::milliseconds read_timeout) : port_(-1) {
        const speed_t speed = speed_for(baudrate);
        const dev_t expected = terminal_device(device);
        // Non-blocking while opening so a port without carrier does not hang.
        port_.reset(::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
        if (port_.get() < 0) serial_fail("ouverture de " + device, errno);
        // The path may have changed since it was checked: the descriptor must
        // be that terminal.
        struct stat opened {};
        if (::fstat(port_.get(), &opened) != 0 || !S_ISCHR(opened.st_mode) || opened.st_rdev != expected ||
            !::isatty(port_.get()))
            not_a_port(device);
        // One job at a time per port, as COM ports behave on Windows.
        if (::flock(port_.get(), LOCK_EX | LOCK_NB) != 0) serial_fail("ouverture de " + device, errno);

        termios settings{};
        if (::tcgetattr(port_.get(), &settings) != 0) serial_fail("lecture des réglages", errno);
        ::cfmakeraw(&settings);
        ::cfsetispeed(&settings, speed);
        ::cfsetospeed(&settings, speed);
        settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
        settings.c_cflag |= CS8 | CLOCAL | CREAD;
        settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
        settings.c_cc[VMIN] = 0;
        settings.c_cc[VTIME] = static_cast<cc_t>(std::clamp<long long>(read_timeout.count() / 100, 0, 255));
        if (::tcsetattr(port_.get(), TCSANOW, &settings) != 0) serial_fail("réglage du port", errno);
        ::fcntl(port_.get(), F_SETFL, ::fcntl(port_.get(), F_GETFL) & ~O_NONBLOCK);
    }

    void send_all(std::string_view data) override {
        while (!data.empty()) {
            ssize_t written = ::write(port_.get(), data.data(), data.size());
            if (written < 0) {
                if (errno == EINTR) continue;
                serial_fail("écriture", errno);
            }
            data.remove_prefix(static_cast<size_t>(written));
        }
    }

    std::string receive(std::size_t max, std::chrono::milliseconds wait) override {
        short revents = 0;
        const int ready = poll_input(port_.get(), wait, revents);
        if (ready < 0) serial_fail("lecture", errno);
        if (ready == 0) return {};
        // A hang-up with nothing to read: the other end of the line is gone.
        if (!(revents & POLLIN)) throw SerialError("lecture: le port a été fermé");
        std::string got(max, '\0');
        ssize_t n;
        do {
            n = ::read(port_.get(), got.data(), max);
        } while (n < 0 && errno == EINTR);
        if (n < 0) serial_fail("lecture", errno);
        got.resize(static_cast<std::size_t>(n));
        return got;
    }

    void finish() override {
        if (::tcdrain(port_.get()) != 0) serial_fail("vidage du tampon", errno);
    }

private:
    FileDescriptor port_;
};

class LinuxSerialPorts final : public SerialPorts {
public:
    bool available() const override { return true; }

    std::vector<SerialPortInfo> enumerate() override { return enumerate_serial_ports_in("/sys/class/tty", "/dev/"); }

    void write_job(const std::string& device, std::string_view data, int baudrate,
                   std::chrono::milliseconds read_timeout) override {
        write_through_port(device, data, baudrate, read_timeout);
    }

    std::unique_ptr<ByteStream> open_port(const std::string& device, int baudrate,
                                          std::chrono::milliseconds read_timeout) override {
        return std::make_unique<LinuxSerialStream>(device, baudrate, read_timeout);
    }
};

}  // namespace

std::vector<SerialPortInfo> enumerate_serial_ports_in(const fs::path& tty_class, const std::string& dev_dir) {
    std::vector<fs::directory_entry> ttys;
    try {
        for (const auto& entry : fs::directory_iterator(tty_class)) ttys.push_back(entry);
    } catch (const fs::filesystem_error& e) {
        throw SerialError("lecture de " + tty_class.string() + ": " + e.code().message());
    }
    std::sort(ttys.begin(), ttys.end(), [](const auto& a, const auto& b) { return a.path() < b.path(); });
    std::vector<SerialPortInfo> ports;
    for (const auto& tty : ttys) {
        if (auto port = describe(tty, dev_dir)) ports.push_back(std::move(*port));
    }
    return ports;
}

std::unique_ptr<SerialPorts> make_system_serial_ports() { return std::make_unique<LinuxSerialPorts>(); }

}  // namespace vellora::platform
