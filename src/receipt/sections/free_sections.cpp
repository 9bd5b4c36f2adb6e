#include "receipt/sections/free_sections.h"

#include <cstddef>
#include <exception>
#include <string>
#include <string_view>

#include "base/text_excerpt.h"
#include "receipt/job_size.h"
#include "receipt/receipt_error.h"
#include "receipt/sections/section_fields.h"
#include "receipt/sections/section_types.h"
#include "receipt/value_text.h"
#include "utils/log.h"

namespace vellora {

namespace {

std::string section_type_name(const Json& section) {
    const Json* type = member(section, "type");
    return type ? text_form(*type) : std::string("?");
}

}  // namespace

SectionFault render_section(const Json& section, const SectionContext& context) {
    const Json* type_value = member(section, "type");
    if (type_value && !type_value->is_string()) {
        logger().warning("Type de section inconnu: " + excerpt(text_form(*type_value)));
        return {};
    }
    const std::string_view type = text_or(type_value, "text");
    if (const SectionType* known = find_section_type(type)) return known->render(section, context);
    logger().warning("Type de section inconnu: " + excerpt(type));
    return {};
}

void format_dynamic_content(const Json& receipt_data, const SectionContext& context) {
    const Json* sections = member(receipt_data, "sections");
    if (!sections || !sections->is_array()) throw ReceiptError("Le champ 'sections' doit être une liste de sections");
    for (const Json& section : *sections)
        if (!section.is_object())
            throw ReceiptError("Chaque section doit être un objet (reçu: " + shown_value(section) + ")");

    // The first faulty sections are logged whole; the others (a request may
    // send a million) are counted in one line at the end.
    ThreadLogTally tally;
    std::size_t faulty_sections = 0;
    for (const Json& section : *sections) {
        const std::size_t faults_before = tally.faults();
        const bool muted = faulty_sections >= LOGGED_SECTION_FAULTS;
        tally.mute(muted);
        SectionFault fault;
        try {
            fault = render_section(section, context);
        } catch (const JobTooLarge&) {
            throw;  // the whole job fails, not just this section
        } catch (const std::exception& e) {
            fault = e.what();
        }
        if (!fault.empty() && !muted)
            logger().error("Erreur section '" + excerpt(section_type_name(section)) + "': " + fault);
        if (!fault.empty() || tally.faults() > faults_before) ++faulty_sections;
    }
    tally.mute(false);
    if (faulty_sections > LOGGED_SECTION_FAULTS) {
        const std::size_t others = faulty_sections - LOGGED_SECTION_FAULTS;
        const char* plural = others > 1 ? "s" : "";
        logger().warning("… et " + std::to_string(others) + " autre" + plural + " section" + plural + " en erreur" +
                         " (détails non journalisés)");
    }
}

}  // namespace vellora
