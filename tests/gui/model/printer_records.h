#pragma once

// Printer records as the list gives them, for the model tests.

#include <string>
#include <utility>

#include "base/paper.h"
#include "device/printer_discovery.h"

namespace vellora::gui {

inline PrinterRecord printer(int id, std::string name, bool system_default = false, std::string width = "58mm",
                             std::string encoding = "ascii") {
    PrinterRecord p;
    p.id = id;
    p.name = std::move(name);
    p.port = "USB00" + std::to_string(id + 1);
    p.is_default = system_default;
    p.width = paper_of(width);
    p.encoding = std::move(encoding);
    return p;
}

}  // namespace vellora::gui
