#include "receipt/sections/section_renderers.h"

#include <cstdint>
#include <string>
#include <vector>

#include "escpos/escpos_commands.h"
#include "receipt/sections/section_fields.h"
#include "receipt/value_text.h"

namespace vellora {

namespace {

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

}  // namespace

SectionFault append_drawer_pulse(Bytes& commands, const Json& object) {
    std::vector<std::string> problems;
    const DrawerPulse pulse = read_drawer(object, problems);
    if (!problems.empty()) return first_problem(problems);
    commands += drawer_pulse_command(pulse.pin, pulse.on_ms, pulse.off_ms);
    return {};
}

void validate_drawer_section(const Json& section, std::vector<std::string>& problems) {
    read_drawer(section, problems);
}

SectionFault render_drawer_section(const Json& section, const SectionContext& context) {
    return append_drawer_pulse(context.commands, section);
}

}  // namespace vellora
