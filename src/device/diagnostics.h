#pragma once

#include <ctime>
#include <iostream>
#include <string>

#include "base/json.h"
#include "device/delivery.h"
#include "escpos/escpos_commands.h"

namespace vellora {

// "25/12/2024 18:05:09", as the Date: lines of diagnostic tickets show it.
std::string format_ticket_time(const std::tm& local);

// The test ticket for a printer at a given local time (the width is detected).
Bytes compose_test_ticket(const std::string& printer_name, const std::tm& now);
// The cut test: the cut sequence follows the last line directly.
Bytes compose_cut_test(const std::string& printer_name, const std::tm& now);

// Composes the test ticket and sends it through the spooler; with
// `confirmation`, also finds out whether it came out (see deliver).
bool print_test(const std::string& printer_name, DeliveryOutcome* confirmation = nullptr);
// Composes the cut test, sends it through the spooler and writes a verdict to `console`.
bool test_immediate_cut(const std::string& printer_name, std::ostream& console = std::cout);

// How a French test phrase encodes under five encoding names; prints nothing.
Json test_all_encodings_on_printer(const std::string& printer_name);
// The same report, also written to `console`.
Json print_encoding_test_results(const std::string& printer_name, std::ostream& console = std::cout);

}  // namespace vellora
