#include "receipt/sections/section_types.h"

#include <algorithm>
#include <array>

#include "receipt/sections/section_renderers.h"

namespace vellora {

namespace {

// Alphabetical, so that the list in the unknown-type message reads in order.
constexpr std::array SECTION_TYPES = {
    SectionType{"barcode", validate_barcode_section, render_barcode_section},
    SectionType{"cut", nullptr, render_cut_section},
    SectionType{"drawer", validate_drawer_section, render_drawer_section},
    SectionType{"feed", nullptr, render_feed_section},
    SectionType{"header", nullptr, render_text_section},
    SectionType{"keyvalue", validate_keyvalue_section, render_keyvalue_section},
    SectionType{"logo", validate_logo_section, render_logo_section},
    SectionType{"qr", validate_qr_section, render_qr_section},
    SectionType{"separator", nullptr, render_separator_section},
    SectionType{"table", validate_table_section, render_table_section},
    SectionType{"text", nullptr, render_text_section},
};

}  // namespace

std::span<const SectionType> section_types() { return SECTION_TYPES; }

const SectionType* find_section_type(std::string_view name) {
    const auto it = std::find_if(SECTION_TYPES.begin(), SECTION_TYPES.end(),
                                 [name](const SectionType& type) { return type.name == name; });
    return it == SECTION_TYPES.end() ? nullptr : &*it;
}

const std::string& section_type_list() {
    static const std::string list = [] {
        std::string text = "[";
        for (const SectionType& type : SECTION_TYPES) {
            if (text.size() > 1) text += ", ";
            text += "'";
            text += type.name;
            text += "'";
        }
        return text + "]";
    }();
    return list;
}

}  // namespace vellora
