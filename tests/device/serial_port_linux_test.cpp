#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "platform/linux/serial_sysfs.h"
#include "support/temp_dir.h"

namespace vellora::platform {
namespace {

namespace fs = std::filesystem;
using vellora::testing::TempDir;
using vellora::testing::write_file;

// A /sys/class/tty laid out as the kernel does: class entries link to device folders.
TEST(SerialPortEnumeration, ReadsRealPortsFromSysfs) {
    TempDir sys;
    const fs::path devices = sys.path() / "devices";
    const fs::path usb = devices / "pci0000:00" / "usb1" / "1-1";
    fs::create_directories(usb / "1-1:1.0" / "ttyUSB0");
    write_file(usb / "idVendor", "1a86\n");
    write_file(usb / "idProduct", "7523\n");
    write_file(usb / "product", "USB Serial\n");
    write_file(usb / "serial", "A12\n");
    fs::create_directories(devices / "pnp0" / "00:05");
    fs::create_directories(devices / "platform" / "serial8250");
    fs::create_directories(sys.path() / "bus" / "pnp");
    fs::create_directory_symlink(sys.path() / "bus" / "pnp", devices / "pnp0" / "00:05" / "subsystem");

    const fs::path tty = sys.path() / "class" / "tty";
    for (const char* name : {"ttyUSB0", "ttyS0", "ttyS1", "tty0", "rfcomm0"}) fs::create_directories(tty / name);
    fs::create_directory_symlink(usb / "1-1:1.0" / "ttyUSB0", tty / "ttyUSB0" / "device");
    fs::create_directory_symlink(devices / "pnp0" / "00:05", tty / "ttyS0" / "device");
    fs::create_directory_symlink(devices / "platform" / "serial8250", tty / "ttyS1" / "device");

    const auto ports = enumerate_serial_ports_in(tty, "/dev/");

    ASSERT_EQ(ports.size(), 3u);
    EXPECT_EQ(ports[0].device, "/dev/rfcomm0");
    EXPECT_EQ(ports[0].description, "Port Bluetooth RFCOMM (rfcomm0)");
    EXPECT_EQ(ports[1].device, "/dev/ttyS0");
    EXPECT_EQ(ports[1].description, "ttyS0");
    EXPECT_EQ(ports[1].hardware_id, "PNP");
    EXPECT_EQ(ports[2].device, "/dev/ttyUSB0");
    EXPECT_EQ(ports[2].description, "USB Serial");
    EXPECT_EQ(ports[2].hardware_id, "USB VID:PID=1A86:7523 SER=A12");
}

TEST(SerialPortEnumeration, MissingSysfsIsAnError) {
    TempDir sys;
    EXPECT_THROW(enumerate_serial_ports_in(sys.path() / "absent", "/dev/"), SerialError);
}

// A pseudo-terminal stands in for the COM port: its other side reads what the printer would.
class PtyPort : public ::testing::Test {
protected:
    void SetUp() override {
        char name[256];
        ASSERT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
        device_ = name;
    }
    void TearDown() override {
        ::close(master_);
        ::close(slave_);
    }
    // What the port's other side received, once `count` bytes are there or after 10 s.
    std::string read_all(std::size_t count) {
        std::string got;
        char buffer[4096];
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
            pollfd waiting{master_, POLLIN, 0};
            if (::poll(&waiting, 1, 100) <= 0) continue;
            ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n <= 0) break;
            got.append(buffer, static_cast<size_t>(n));
        }
        return got;
    }

    PseudoTerminalPortsForTests ptys_allowed_;
    int master_ = -1;
    int slave_ = -1;
    std::string device_;
};

TEST(PseudoTerminal, IsNoSerialPortOutsideTheTests) {
    int master = -1, slave = -1;
    char name[256];
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    auto ports = make_system_serial_ports();
    try {
        ports->write_job(name, "x", 9600, std::chrono::seconds(5));
        ADD_FAILURE() << name << " was written";
    } catch (const SerialError& e) {
        EXPECT_EQ(std::string(e.what()),
                  std::string("ouverture de ") + name + ": ce n'est pas un port série (terminal sous /dev/)");
    }
    pollfd waiting{master, POLLIN, 0};
    EXPECT_EQ(::poll(&waiting, 1, 100), 0) << "the terminal received bytes";
    ::close(master);
    ::close(slave);
}

TEST_F(PtyPort, WritesTheJobUnchangedInRawMode) {
    // Bytes a cooked terminal would change: CR/LF mapping, ^C, ^S, high bytes.
    const std::string job("\x1b@\r\nTicket\x03\x13\x11\x00\xff\x90\n", 15);
    std::string received;
    std::thread reader([&] { received = read_all(job.size()); });
    EXPECT_NO_THROW(make_system_serial_ports()->write_job(device_, job, 9600, std::chrono::seconds(5)));
    reader.join();
    EXPECT_EQ(received, job);
}

TEST_F(PtyPort, RefusesAPortAnotherJobHolds) {
    int holder = ::open(device_.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    auto ports = make_system_serial_ports();
    EXPECT_THROW(ports->write_job(device_, "x", 9600, std::chrono::seconds(5)), SerialError);
    ::close(holder);
    EXPECT_THROW(ports->write_job("/dev/absent-port", "x", 9600, std::chrono::seconds(5)), SerialError);
    EXPECT_THROW(ports->write_job(device_, "x", 12345, std::chrono::seconds(5)), SerialError);
}

TEST_F(PtyPort, ALinkToTheTerminalStillWorks) {
    TempDir dir;
    const fs::path link = dir.path() / "com";
    fs::create_symlink(device_, link);
    std::string received;
    std::thread reader([&] { received = read_all(3); });
    make_system_serial_ports()->write_job(link.string(), "abc", 9600, std::chrono::seconds(5));
    reader.join();
    EXPECT_EQ(received, "abc");
}

// Paths that are no terminal under /dev/ are refused before they are opened.
TEST_F(PtyPort, OnlyTerminalsUnderDevAreOpened) {
    TempDir dir;
    const fs::path file = dir.path() / "ticket.bin";
    write_file(file, "before");
    // Terminals that are no serial port: this session's, the pty multiplexer, a virtual console.
    std::vector<std::string> refused = {
        file.string(), dir.path().string(), "/dev/null", "/dev/zero", "/dev/../" + file.string().substr(1),
        "/dev/tty",    "/dev/ptmx"};
    if (fs::exists("/dev/tty1")) refused.push_back("/dev/tty1");
    // The same terminal as a device node outside /dev/ (root only).
    struct stat pty {};
    ASSERT_EQ(::stat(device_.c_str(), &pty), 0);
    const fs::path node = dir.path() / "pty-node";
    if (::mknod(node.c_str(), S_IFCHR | 0600, pty.st_rdev) == 0) refused.push_back(node.string());

    auto ports = make_system_serial_ports();
    for (const std::string& path : refused) {
        try {
            ports->write_job(path, "x", 9600, std::chrono::seconds(5));
            ADD_FAILURE() << path << " was written";
        } catch (const SerialError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "ouverture de " + path + ": ce n'est pas un port série (terminal sous /dev/)");
        }
    }
    EXPECT_EQ(testing::read_file(file), "before");
}

}  // namespace
}  // namespace vellora::platform
