#pragma once

#include <string>
#include <variant>

#include "base/json.h"
#include "device/printer_discovery.h"
#include "escpos/escpos_commands.h"
#include "jobs/answer.h"

namespace vellora::jobs {

// A /print request's job and the printer of the list it goes to.
struct PrinterJob {
    PrinterRecord printer;
    std::string connection;  // the record's connection type, "usb" when it has none
    std::string width;       // the request's printer_width, else the printer's
    Bytes bytes;
};

// The printer a validated /print request names (its printer_id; without one
// the setting default_printer_id, null naming none) in a fresh printer list,
// and the job composed for it, after the log line "Impression sur {name}
// ({connection}), largeur: {width}". Refused (400) without a printer, 404 for a
// position outside the list. Throws for a printer_id that is not a whole number
// and on composition failures.
std::variant<PrinterJob, Answer> printer_job(const Json& body, const Json& settings);

// Sends the job to its printer now: 200 "Donnees imprimees sur {name}", or 500
// "Échec de l'impression sur {name}" (with the delivery when asked).
Answer print_now(const Json& body, const PrinterJob& job);

}  // namespace vellora::jobs
