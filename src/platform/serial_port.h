#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/byte_stream.h"
#include "platform/seam.h"

namespace vellora::platform {

// A serial-port call that failed; what() is the system's own description.
class SerialError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One serial port as the enumeration reports it.
struct SerialPortInfo {
    std::string device;       // COM3, /dev/ttyUSB0
    std::string description;  // friendly name; may be empty
    std::string hardware_id;  // may be empty
};

// Serial ports: SetupAPI and COMn on Windows, /sys and termios on Linux,
// scripted in tests. Ports are opened at 8N1 without flow control.
class SerialPorts {
public:
    virtual ~SerialPorts() = default;

    // False when this build has no serial-port support at all.
    virtual bool available() const = 0;
    // Throws SerialError when the enumeration fails.
    virtual std::vector<SerialPortInfo> enumerate() = 0;
    // Opens the port exclusively, writes the whole job in one write, waits
    // until the output has drained, closes it (on every path). The write has
    // no time-out; read_timeout only applies to reads. Throws SerialError.
    virtual void write_job(const std::string& device, std::string_view data, int baudrate,
                           std::chrono::milliseconds read_timeout) = 0;
    // The port opened exclusively for a job and its replies, closed when the
    // stream goes; finish() drains the output. Throws SerialError. Doubles
    // that only implement write_job get a one-way stream that writes on finish().
    virtual std::unique_ptr<ByteStream> open_port(const std::string& device, int baudrate,
                                                  std::chrono::milliseconds read_timeout) {
        return std::make_unique<BufferedJobStream>([this, device, baudrate, read_timeout](std::string_view job) {
            write_job(device, job, baudrate, read_timeout);
        });
    }

protected:
    // write_job for systems whose open_port is their own: one job through the stream.
    void write_through_port(const std::string& device, std::string_view data, int baudrate,
                            std::chrono::milliseconds read_timeout) {
        const auto port = open_port(device, baudrate, read_timeout);
        port->send_all(data);
        port->finish();
    }
};

// The Win32 device path of a COM port name: COMn (1 to 256, any case), with
// or without the \\.\ prefix, gives \\.\COMn; any other text (a file, a
// pipe, a network path) gives nothing and must not be opened as a port.
std::optional<std::string> com_port_path(std::string_view name);

// Pseudo-terminals (/dev/pts/N) are no serial ports: a request naming one
// would write into somebody's terminal session. Test programs, whose serial
// printers are pty pairs, accept them while an object of this class lives;
// the service program never makes one. (No effect on Windows.)
class PseudoTerminalPortsForTests {
public:
    PseudoTerminalPortsForTests();
    ~PseudoTerminalPortsForTests();
    PseudoTerminalPortsForTests(const PseudoTerminalPortsForTests&) = delete;
    PseudoTerminalPortsForTests& operator=(const PseudoTerminalPortsForTests&) = delete;
};
bool pseudo_terminal_ports_allowed();

// The system implementation (defined per platform).
std::unique_ptr<SerialPorts> make_system_serial_ports();

// The process-wide implementation: the system's unless a test swapped it.
inline SerialPorts& serial_ports() { return current_seam<SerialPorts>(make_system_serial_ports); }
using ScopedSerialPortsOverride = ScopedSeamOverride<SerialPorts>;

}  // namespace vellora::platform
