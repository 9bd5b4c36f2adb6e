#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "device/status_types.h"
#include "escpos/escpos_commands.h"

namespace vellora {

// Bluetooth and serial links: COM port listing, Bluetooth scan, printing over
// a COM port or an RFCOMM socket, and the Bluetooth test ticket. No function
// here throws; failures are logged and reported as false or a shorter list.

struct ComPortEntry {
    std::string port;  // COM3, /dev/rfcomm0
    std::string name;  // the enumeration's description
    std::string hwid;
    bool is_bluetooth = false;
    std::string type;  // "bluetooth_com" or "serial_com"
};

struct BluetoothDeviceEntry {
    std::string address;  // AA:BB:CC:DD:EE:FF
    std::string name;     // "Inconnu" when the device told none
    std::uint32_t device_class = 0;
    bool is_printer = false;  // major class Imaging (0x0600)
    std::string type = "bluetooth_device";
};

// A scan's outcome: the devices, or `error` when scanning is impossible here
// (no Bluetooth stack or no adapter); `devices` is then empty.
struct BluetoothScan {
    std::vector<BluetoothDeviceEntry> devices;
    std::optional<std::string> error;
};

Json to_json(const ComPortEntry& entry);
Json to_json(const BluetoothDeviceEntry& entry);
// The list of devices, or the failure map {error, devices: []}.
Json to_json(const BluetoothScan& scan);

std::vector<ComPortEntry> get_all_com_ports();
std::vector<ComPortEntry> get_bluetooth_com_ports();

// Blocks for the whole inquiry, about `duration` seconds.
BluetoothScan discover_bluetooth_devices(int duration = 8);

// With `confirmation`, the delivery is confirmed and its outcome written there.
bool print_via_com_port(const std::string& port, const Bytes& data, int baudrate = 9600,
                        std::chrono::milliseconds timeout = std::chrono::seconds(5),
                        DeliveryOutcome* confirmation = nullptr);

// `address` must be six two-digit hexadecimal octets separated by colons.
bool print_via_bluetooth_socket(const std::string& address, const Bytes& data, int rfcomm_port = 1,
                                std::chrono::milliseconds timeout = std::chrono::seconds(10),
                                DeliveryOutcome* confirmation = nullptr);

Bytes build_test_ticket(std::string_view display_name, std::string_view connection_type);
// The same ticket dated `now` (local time).
Bytes build_test_ticket(std::string_view display_name, std::string_view connection_type, const std::tm& now);

bool test_bluetooth_printer_com(const std::string& port);
bool test_bluetooth_printer_socket(const std::string& address, int rfcomm_port = 1);

}  // namespace vellora
