#pragma once

#include <chrono>
#include <string>

#include "device/delivery.h"
#include "escpos/escpos_commands.h"
#include "device/printer_discovery.h"
#include "device/printer_link.h"

namespace vellora {

// Every transport takes the whole job, returns true on success, logs the
// outcome and never throws. With `confirmation`, the delivery is confirmed
// (see deliver) and its outcome written there, also when sending failed.

inline constexpr const char* SPOOLER_DOCUMENT_NAME = "Impression Orvanta";

// One RAW document on a spooler printer, then a 0.1 s pause.
bool print_raw(const std::string& printer_name, const Bytes& data, DeliveryOutcome* confirmation = nullptr);

// The job written to a serial port at 8N1 without flow control, then drained.
bool print_raw_com(const std::string& com_port, const Bytes& data, int baudrate = 9600,
                   DeliveryOutcome* confirmation = nullptr);

// The job sent over TCP, then a half-close and a 0.8 s pause before closing.
bool print_via_network(const std::string& host, const Bytes& data, int tcp_port = 9100,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10),
                       DeliveryOutcome* confirmation = nullptr);

// Chooses the transport from the record's connection type (print_target_of).
// A "network" record without an address goes to the spooler under its name
// (a spooler printer typed by its description), and fails only when it has no name.
bool print_smart(const PrinterRecord& printer_info, const Bytes& data, DeliveryOutcome* confirmation = nullptr);

// Delivers to the target and logs `success_line`, or `error_prefix` and the
// transport's error; what print_raw and its siblings share.
bool send_logged(const PrintTarget& target, const Bytes& data, DeliveryOutcome* confirmation,
                 const std::string& success_line, const std::string& error_prefix);

}  // namespace vellora
