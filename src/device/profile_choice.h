#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "device/printer_discovery.h"
#include "escpos/printer_profile.h"

namespace vellora {

// Where a printer's profile came from.
enum class ProfileSource { setting, detected, default_profile };

struct ProfileChoice {
    const PrinterProfile* profile;
    ProfileSource source;
    // Detected only: the record field that decided ("name", "driver",
    // "port"), its text and the model word in it.
    std::string field;
    std::string text;
    std::string word;
};

// A printer's profile: the one its setting names, else the one detected from
// its name, driver (CUPS make-and-model, Windows driver) and port in that
// order, else `generic`. A setting that names no profile is passed over.
ProfileChoice choose_profile(std::optional<std::string_view> setting, const PrinterRecord& record);

// The same for a printer known only by the name a request gives it.
ProfileChoice choose_profile(std::optional<std::string_view> setting, std::string_view printer_name);

// {"from": "setting" | "detected" | "default"}, with "field", "text" and
// "word" when detected.
Json profile_source_json(const ProfileChoice& choice);

// "generic, epson, ...": the names an unknown name's message lists.
std::string profile_name_list();

}  // namespace vellora
