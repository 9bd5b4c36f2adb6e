#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/encoding_names.h"
#include "base/json.h"
#include "base/paper.h"

namespace vellora {

// One entry of the printer list. A printer is named everywhere by its id,
// its position in a list that is rebuilt on every call.
struct PrinterRecord {
    int id = 0;
    std::string name;
    std::string port;
    std::string driver;
    bool is_default = false;
    Paper width = DEFAULT_PAPER;
    std::string encoding = ASCII_ENCODING;
    // Absent only in records a caller builds itself; print_target_of then uses "usb".
    std::optional<std::string> connection_type;
    std::optional<std::string> com_port;  // Bluetooth COM ports only
    // Read by print_target_of for "network" records; discovery never sets them.
    std::optional<std::string> ip;
    std::optional<std::string> network_ip;
    std::optional<int> tcp_port;
};

// The record as a JSON object, fields in the list's order.
Json to_json(const PrinterRecord& record);

inline constexpr const char* keywords_80mm[] = {"80mm",  "80 mm", "pos80", "tm-t88", "tmt88", "tm88",  "t88", "tm-t20",
                                                "tmt20", "t20",   "3inch", "3 inch", "80",    "large", "wide"};
inline constexpr const char* keywords_58mm[] = {"58mm",   "58 mm", "pos58", "tm-t20mini", "tmt20mini", "2inch",
                                                "2 inch", "58",    "mini",  "compact",    "narrow"};

// Spooler printers in the spooler's order, then the Bluetooth COM ports no
// spooler printer covers. Never fails: problems are logged.
std::vector<PrinterRecord> get_printers();

// The width from the name, driver and port keywords, else the driver's paper
// sizes, else the default. Never fails.
Paper detect_printer_width(const std::string& printer_name);

// "usb", "bluetooth_com", "network", "parallel" or "unknown" for a port or description text.
std::string _detect_connection_type(std::string_view text);

// Always "ascii" (logged).
std::string detect_printer_encoding(const std::string& printer_name);

// The Bluetooth recognition rule shared with the COM port listing.
bool is_bluetooth_serial_port(std::string_view description, std::string_view hardware_id);

}  // namespace vellora
