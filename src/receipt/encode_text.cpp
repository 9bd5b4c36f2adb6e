#include "receipt/encode_text.h"

#include "printer/text_encoding.h"
#include "receipt/text_layout.h"

namespace vellora {

Bytes EncodeText::operator()(std::string_view text) const {
    if (text.empty()) return {};
    return safe_encode_french(text, encoding_, printer_name_);
}

void EncodeText::append(Bytes& commands, std::string_view text) const {
    if (text.empty()) return;
    // Code page 858 keeps ASCII as it is, so ASCII text is its own encoding.
    if (is_ascii(text)) {
        commands += text;
        return;
    }
    commands += safe_encode_french(text, encoding_, printer_name_);
}

}  // namespace vellora
