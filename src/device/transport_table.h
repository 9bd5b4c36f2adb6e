#pragma once

#include <chrono>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "device/print_target.h"

namespace vellora {

class PrinterLink;

// How one way of sending logs its outcome: "{sent}{device}",
// "{failed}{device}: {error}", and "{unavailable}{device}" when the library
// the transport needs is missing.
struct SendTexts {
    std::string_view sent;
    std::string_view failed;
    std::string_view unavailable = {};
};

// One row per transport: all that differs from one to the next. Adding a
// transport is its `<name>_link.cpp` and its row.
struct Transport {
    TransportKind kind;
    std::string_view name;        // a stored target's "kind"
    std::string_view key_prefix;  // of the device key, "tcp" in "tcp:host:port"
    bool numbered;                // the port or channel is part of its text and key
    bool port_in_name;            // and of the name people see for it ("host:port")
    std::chrono::milliseconds timeout;
    // The spooler holds the job: the printer's status and the job's outcome
    // are read from its queue, not from the link.
    bool spooled;
    std::unique_ptr<PrinterLink> (*make_link)(const PrintTarget& target);
    // Whether the library the link needs is here; null when it always is.
    bool (*available)();
    std::string_view missing;  // the failure's reason when it is not
    // print_smart's "Routage impression → {routing} ..." line.
    std::string_view routing;
    SendTexts texts;
    // Where a device named by address logs otherwise (the Bluetooth routes).
    SendTexts addressed_texts = {};
    // The answer's first words when a device named by address was not
    // printed on: "Echec impression TCP vers ".
    std::string_view refused = {};
};

std::span<const Transport> transports();
const Transport& transport_of(TransportKind kind);
// Null when no row has that name.
const Transport* transport_named(std::string_view name);

}  // namespace vellora
