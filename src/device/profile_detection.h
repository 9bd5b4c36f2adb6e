#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "escpos/printer_profile.h"

namespace vellora {

// One rule: a model name pattern and the profile it gives.
//
// Patterns: letters compare without regard to ASCII case; '-' stands for one
// optional separator ('-', '_' or a space: "TM-T20" matches "TM-T20III",
// "TM_T20", "TMT20"); '#' stands for one digit. A match begins a word (the
// text's start, or after a character that is neither a letter nor a digit).
struct DetectionRule {
    std::string_view pattern;
    std::string_view profile;
};

// The rules, most specific first: the first rule that matches a text wins.
std::span<const DetectionRule> detection_rules();

struct ProfileDetection {
    const PrinterProfile* profile;
    std::size_t text;  // index, in the texts given, of the one that decided
    std::string word;  // its word that matched, as written there ("TM-T20III")
};

// The profile a printer's own texts name (its name, description, CUPS
// make-and-model or Windows driver name, Bluetooth name), given in the order
// the caller trusts them: the first text that a rule matches decides. Nothing
// when no rule matches any text: the caller keeps `generic`. Only model names
// decide; a maker's name alone or a word like "POS" never does.
std::optional<ProfileDetection> detect_profile(std::span<const std::string_view> texts);

}  // namespace vellora
