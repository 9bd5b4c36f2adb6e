#include "platform/serial_port.h"

#include <windows.h>
#include <initguid.h>
#include <devguid.h>
#include <setupapi.h>

#include <algorithm>
#include <vector>

#include "platform/windows/system_message.h"
#include "platform/windows/wide_string.h"

namespace vellora::platform {

namespace {

[[noreturn]] void serial_fail(const std::string& step) {
    throw SerialError(step + " " + system_message(GetLastError()));
}

std::string registry_property(HDEVINFO set, SP_DEVINFO_DATA& device, DWORD property) {
    DWORD type = 0;
    DWORD size = 0;
    SetupDiGetDeviceRegistryPropertyW(set, &device, property, &type, nullptr, 0, &size);
    if (size == 0) return {};
    std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, L'\0');
    if (!SetupDiGetDeviceRegistryPropertyW(set, &device, property, &type, reinterpret_cast<BYTE*>(buffer.data()), size,
                                           nullptr)) {
        return {};
    }
    return narrow(buffer.data());  // a multi-string keeps its first entry
}

std::string port_name(HDEVINFO set, SP_DEVINFO_DATA& device) {
    HKEY key = SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    if (key == INVALID_HANDLE_VALUE) return {};
    wchar_t value[256] = {};
    // Holds back one wide character, 510 of 512 bytes, because registry strings may be stored
    // without a final null; the zeroed array then supplies it.
    DWORD size = sizeof value - sizeof(wchar_t);
    DWORD type = 0;
    LONG status = RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    // An empty result makes enumerate() skip the device, as it fails the COM prefix test.
    if (status != ERROR_SUCCESS || type != REG_SZ) return {};
    return narrow(value);
}

std::string instance_id(HDEVINFO set, SP_DEVINFO_DATA& device) {
    wchar_t id[512] = {};
    if (!SetupDiGetDeviceInstanceIdW(set, &device, id, 511, nullptr)) return {};
    return narrow(id);
}

// Sole owner of a Win32 handle, with INVALID_HANDLE_VALUE meaning empty. Copying is disabled
// because two owners would close the same handle twice.
class FileHandle {
public:
    explicit FileHandle(HANDLE handle) : handle_(handle) {}
    ~FileHandle() {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    }
    void reset(HANDLE handle) {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
        handle_ = handle;
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

// One COM port opened without sharing (a second job fails to open it).
class Win32SerialStream final : public ByteStream {
public:
    Win32SerialStream(const std::string& device, int baudrate, std::chrono::milliseconds read_timeout)
        : port_(INVALID_HANDLE_VALUE), read_timeout_(read_timeout) {
        // Only COM ports: any other name could open a file, a pipe or a
        // network path. \\.\ reaches COM10 and above too.
        const std::optional<std::string> com_path = com_port_path(device);
        if (!com_path) throw SerialError("ouverture de " + device + ": ce n'est pas un port COM");
        const std::wstring path = widen(*com_path);
        // Once the handle is in port_, a later throw in this constructor still closes it: members
        // already built are destroyed even though the stream's own destructor does not run.
        port_.reset(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        if (port_.get() == INVALID_HANDLE_VALUE) serial_fail("ouverture de " + device);

        DCB settings{};
        settings.DCBlength = sizeof settings;
        // Starts from the driver's current settings so that fields not assigned below keep their
        // values.
        if (!GetCommState(port_.get(), &settings)) serial_fail("GetCommState");
        settings.BaudRate = static_cast<DWORD>(baudrate);
        settings.ByteSize = 8;
        settings.Parity = NOPARITY;
        settings.StopBits = ONESTOPBIT;
        settings.fBinary = TRUE;
        settings.fParity = FALSE;
        // With hardware and XON/XOFF output flow control off, sending doesn't pause for the
        // device's signals, and bytes 0x11 and 0x13 pass as plain data.
        settings.fOutxCtsFlow = FALSE;
        settings.fOutxDsrFlow = FALSE;
        settings.fDtrControl = DTR_CONTROL_ENABLE;
        settings.fRtsControl = RTS_CONTROL_ENABLE;
        settings.fDsrSensitivity = FALSE;
        settings.fOutX = FALSE;
        settings.fInX = FALSE;
        if (!SetCommState(port_.get(), &settings)) serial_fail("SetCommState");
        set_read_timeout(read_timeout_);
    }

    void send_all(std::string_view data) override {
        DWORD written = 0;
        if (!WriteFile(port_.get(), data.data(), static_cast<DWORD>(data.size()), &written, nullptr)) {
            serial_fail("écriture");
        }
        // A write can succeed yet accept fewer bytes than asked, so a short count is an error too.
        if (written != data.size()) {
            throw SerialError("écriture incomplète: " + std::to_string(written) + " octets sur " +
                              std::to_string(data.size()));
        }
    }

    // Returns at most max bytes, possibly fewer. A timeout is not an error: ReadFile succeeds with
    // a count of zero and the result is empty. If 5 bytes are waiting and max is 64, the string
    // shrinks from 64 to 5.
    std::string receive(std::size_t max, std::chrono::milliseconds wait) override {
        set_read_timeout(wait);
        std::string got(max, '\0');
        DWORD read = 0;
        const BOOL done = ReadFile(port_.get(), got.data(), static_cast<DWORD>(max), &read, nullptr);
        // The wait applies to this call alone, so the port's configured timeout is put back before
        // the outcome is examined.
        set_read_timeout(read_timeout_);
        if (!done) serial_fail("lecture");
        got.resize(read);
        return got;
    }

    void finish() override {
        // Blocks until the driver has transmitted its buffered output, which a successful
        // WriteFile alone does not promise.
        if (!FlushFileBuffers(port_.get())) serial_fail("vidage du tampon");
    }

private:
    // Reads return what came within `limit`, at once when something did; writes never time out.
    void set_read_timeout(std::chrono::milliseconds limit) {
        COMMTIMEOUTS timeouts{};
        // MAXDWORD in both the interval and the multiplier selects a special Windows mode: return
        // buffered bytes at once, otherwise wait up to the constant for the first byte to arrive.
        timeouts.ReadIntervalTimeout = MAXDWORD;
        timeouts.ReadTotalTimeoutMultiplier = MAXDWORD;
        // That mode needs a constant above zero, so a wait of 0 or less becomes 1 ms.
        timeouts.ReadTotalTimeoutConstant = static_cast<DWORD>(std::max<long long>(limit.count(), 1));
        timeouts.WriteTotalTimeoutMultiplier = 0;
        timeouts.WriteTotalTimeoutConstant = 0;
        if (!SetCommTimeouts(port_.get(), &timeouts)) serial_fail("SetCommTimeouts");
    }

    FileHandle port_;
    std::chrono::milliseconds read_timeout_;
};

class Win32SerialPorts final : public SerialPorts {
public:
    bool available() const override { return true; }

    std::vector<SerialPortInfo> enumerate() override {
        HDEVINFO set = SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
        if (set == INVALID_HANDLE_VALUE) serial_fail("SetupDiGetClassDevs");
        std::vector<SerialPortInfo> ports;
        SP_DEVINFO_DATA device{};
        // SetupAPI rejects the structure unless its size is filled in first.
        device.cbSize = sizeof device;
        for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &device); ++i) {
            std::string name = port_name(set, device);
            // The Ports class also holds printer (LPT) ports.
            if (name.rfind("COM", 0) != 0) continue;
            std::string hardware_id = instance_id(set, device);
            // The instance ID names one particular device; the hardware ID, which identical
            // devices can share, is only the fallback.
            if (hardware_id.empty()) hardware_id = registry_property(set, device, SPDRP_HARDWAREID);
            ports.push_back({name, registry_property(set, device, SPDRP_FRIENDLYNAME), hardware_id});
        }
        SetupDiDestroyDeviceInfoList(set);
        return ports;
    }

    void write_job(const std::string& device, std::string_view data, int baudrate,
                   std::chrono::milliseconds read_timeout) override {
        write_through_port(device, data, baudrate, read_timeout);
    }

    // The caller owns the stream, and destroying it closes the port. Failure to open throws
    // SerialError instead of returning null.
    std::unique_ptr<ByteStream> open_port(const std::string& device, int baudrate,
                                          std::chrono::milliseconds read_timeout) override {
        return std::make_unique<Win32SerialStream>(device, baudrate, read_timeout);
    }
};

}  // namespace

std::unique_ptr<SerialPorts> make_system_serial_ports() { return std::make_unique<Win32SerialPorts>(); }

}  // namespace vellora::platform
