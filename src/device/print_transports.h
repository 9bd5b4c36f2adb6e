#pragma once

#include <chrono>
#include <string>

#include "device/print_target.h"
#include "device/printer_discovery.h"
#include "device/status_types.h"
#include "device/transport_table.h"
#include "escpos/escpos_commands.h"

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

// Sends by the record's target (print_target_of). A "network" record without
// an address goes to the spooler under its name (a spooler printer typed by
// its description), and fails only when it has no name.
bool print_smart(const PrinterRecord& printer_info, const Bytes& data, DeliveryOutcome* confirmation = nullptr);

// Sends to any target over its transport: a printer of the list as
// print_smart does (its routing line, the transport's texts), a device
// named by address as the route that names it does. What print_smart and
// the queue share.
bool send_to_target(const PrintTarget& target, const Bytes& data, DeliveryOutcome* confirmation = nullptr);

// Delivers to the target and logs with `texts`: what every entry point shares.
bool send_logged(const PrintTarget& target, const Bytes& data, DeliveryOutcome* confirmation, const SendTexts& texts);

}  // namespace vellora
