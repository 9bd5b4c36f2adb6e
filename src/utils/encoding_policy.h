#pragma once

#include <iostream>
#include <string>
#include <string_view>

#include "base/json.h"

namespace vellora {

// Encoding chosen for a printer under the current settings.
std::string get_optimal_encoding_for_printer(std::string_view printer_name);

// Changes the global default encoding (there is no per-printer encoding); saves
// the settings. False when overrides are disabled or the name is unknown.
bool set_printer_encoding(std::string_view printer_name, std::string_view encoding);

// The encoding report, members in a fixed order.
Json get_encoding_info();

// Console check of the policy.
void test_encoding_configuration(std::ostream& out = std::cout);

// Writes the system's and the application's encodings to the log when
// debug_encoding is set.
void log_system_encoding_info();

}  // namespace vellora
