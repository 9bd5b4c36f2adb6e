#pragma once

#include <string>
#include <vector>

#include "base/json.h"
#include "escpos/escpos_commands.h"
#include "receipt/sections/section_types.h"

namespace vellora {

// The validators and renderers that the rows of the section table name, one
// file per section type.
SectionFault render_text_section(const Json& section, const SectionContext& context);  // "text" and "header"
SectionFault render_separator_section(const Json& section, const SectionContext& context);
SectionFault render_keyvalue_section(const Json& section, const SectionContext& context);
void validate_keyvalue_section(const Json& section, std::vector<std::string>& problems);
SectionFault render_table_section(const Json& section, const SectionContext& context);
void validate_table_section(const Json& section, std::vector<std::string>& problems);
SectionFault render_logo_section(const Json& section, const SectionContext& context);
void validate_logo_section(const Json& section, std::vector<std::string>& problems);
SectionFault render_feed_section(const Json& section, const SectionContext& context);
SectionFault render_cut_section(const Json& section, const SectionContext& context);
SectionFault render_qr_section(const Json& section, const SectionContext& context);
void validate_qr_section(const Json& section, std::vector<std::string>& problems);
SectionFault render_barcode_section(const Json& section, const SectionContext& context);
void validate_barcode_section(const Json& section, std::vector<std::string>& problems);
SectionFault render_drawer_section(const Json& section, const SectionContext& context);
void validate_drawer_section(const Json& section, std::vector<std::string>& problems);

// The drawer pulse of a drawer object (a section, or the receipt's
// `open_drawer`) appended to `commands`; the first problem when it is faulty.
SectionFault append_drawer_pulse(Bytes& commands, const Json& object);

}  // namespace vellora
