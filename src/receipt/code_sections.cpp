#include "receipt/code_sections.h"

#include <cmath>
#include <initializer_list>
#include <string_view>

#include "receipt/receipt_error.h"
#include "receipt/value_text.h"

namespace vellora {

namespace {

// 'key', as messages name a field (built by appending: GCC 12 warns
// wrongly about "'" + std::string).
std::string quoted(std::string_view key) {
    std::string text = "'";
    text += key;
    text += '\'';
    return text;
}

// A whole number of a field in [low, high]; the fallback when absent. A
// value out of range or not a whole number adds one problem.
int read_whole(const Json& object, std::string_view key, int low, int high, int fallback,
               std::vector<std::string>& problems) {
    const Json* value = member(object, key);
    if (!value) return fallback;
    if (value->is_number()) {
        const double number = value->get<double>();
        if (std::floor(number) == number && number >= low && number <= high) return static_cast<int>(number);
    }
    std::string problem = quoted(key);
    problem += " doit être un nombre entier de " + std::to_string(low) + " à " + std::to_string(high) + " (reçu: ";
    problem += shown_value(*value);
    problems.push_back(problem + ")");
    return fallback;
}

// The problems of one object as a failure of its renderer: the first one.
void throw_first(const std::vector<std::string>& problems) {
    if (!problems.empty()) throw ReceiptError(problems.front());
}

struct DrawerPulse {
    int pin = 2;
    int on_ms = 100;
    int off_ms = 500;
};

DrawerPulse read_drawer(const Json& object, std::vector<std::string>& problems) {
    DrawerPulse pulse;
    if (const Json* pin = member(object, "pin")) {
        if (pin->is_number_integer() && (pin->get<std::int64_t>() == 2 || pin->get<std::int64_t>() == 5)) {
            pulse.pin = pin->get<int>();
        } else {
            problems.push_back("'pin' doit valoir 2 ou 5 (reçu: " + shown_value(*pin) + ")");
        }
    }
    pulse.on_ms = read_whole(object, "on_ms", 50, 500, pulse.on_ms, problems);
    pulse.off_ms = read_whole(object, "off_ms", 50, 500, pulse.off_ms, problems);
    return pulse;
}

void append_pulse(Bytes& commands, const Json& object) {
    std::vector<std::string> problems;
    const DrawerPulse pulse = read_drawer(object, problems);
    throw_first(problems);
    commands += drawer_pulse_command(pulse.pin, pulse.on_ms, pulse.off_ms);
}

void add_prefixed(std::vector<std::string>& problems, std::string_view prefix, std::vector<std::string>&& found) {
    for (std::string& problem : found) problems.push_back(std::string(prefix) + problem);
}

}  // namespace

void validate_drawer_section(const Json& section, std::vector<std::string>& problems) { read_drawer(section, problems); }

void render_drawer_section(const Json& section, const SectionContext& context) {
    append_pulse(context.commands, section);
}

void validate_receipt_codes(const Json& receipt_data, std::vector<std::string>& problems) {
    if (const Json* drawer = member(receipt_data, "open_drawer"); drawer && !drawer->is_boolean()) {
        if (!drawer->is_object()) {
            problems.push_back("'data.open_drawer' doit être true, false ou un objet (reçu: " + shown_value(*drawer) +
                               ")");
        } else {
            std::vector<std::string> found;
            read_drawer(*drawer, found);
            add_prefixed(problems, "'data.open_drawer': ", std::move(found));
        }
    }
}

void append_open_drawer(Bytes& commands, const Json& receipt_data) {
    const Json* drawer = member(receipt_data, "open_drawer");
    if (!drawer || drawer->is_null() || (drawer->is_boolean() && !drawer->get<bool>())) return;
    if (drawer->is_boolean()) {
        append_pulse(commands, Json::object());
        return;
    }
    if (!drawer->is_object())
        throw ReceiptError("'open_drawer' doit être true, false ou un objet (reçu: " + shown_value(*drawer) + ")");
    append_pulse(commands, *drawer);
}

}  // namespace vellora
