#include "receipt/receipt_codes.h"

#include <string>
#include <string_view>
#include <vector>

#include "receipt/receipt_error.h"
#include "receipt/sections/section_renderers.h"
#include "receipt/value_text.h"

namespace vellora {

namespace {

// A fault of the fixed layouts' members fails the whole receipt.
void throw_fault(SectionFault fault) {
    if (!fault.empty()) throw ReceiptError(std::move(fault));
}

void add_prefixed(std::vector<std::string>& problems, std::string_view prefix, std::vector<std::string>&& found) {
    for (std::string& problem : found) problems.push_back(std::string(prefix) + problem);
}

}  // namespace

void validate_receipt_codes(const Json& receipt_data, std::vector<std::string>& problems) {
    if (const Json* qr = member(receipt_data, "qr"); is_given(qr)) {
        if (!qr->is_object()) {
            problems.push_back("'data.qr' doit être un objet (reçu: " + shown_value(*qr) + ")");
        } else {
            std::vector<std::string> found;
            validate_qr_section(*qr, found);
            add_prefixed(problems, "'data.qr': ", std::move(found));
        }
    }
    if (const Json* drawer = member(receipt_data, "open_drawer"); drawer && !drawer->is_boolean()) {
        if (!drawer->is_object()) {
            problems.push_back("'data.open_drawer' doit être true, false ou un objet (reçu: " + shown_value(*drawer) +
                               ")");
        } else {
            std::vector<std::string> found;
            validate_drawer_section(*drawer, found);
            add_prefixed(problems, "'data.open_drawer': ", std::move(found));
        }
    }
}

void append_receipt_qr(const Json& receipt_data, const SectionContext& context) {
    const Json* qr = member(receipt_data, "qr");
    if (!is_given(qr)) return;
    throw_fault(render_qr_section(required_object(*qr, "qr"), context));
}

void append_open_drawer(Bytes& commands, const Json& receipt_data) {
    const Json* drawer = member(receipt_data, "open_drawer");
    if (!drawer || drawer->is_null() || (drawer->is_boolean() && !drawer->get<bool>())) return;
    if (drawer->is_boolean()) {
        throw_fault(append_drawer_pulse(commands, Json::object()));
        return;
    }
    if (!drawer->is_object())
        throw ReceiptError("'open_drawer' doit être true, false ou un objet (reçu: " + shown_value(*drawer) + ")");
    throw_fault(append_drawer_pulse(commands, *drawer));
}

}  // namespace vellora
