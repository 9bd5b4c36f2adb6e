#include "receipt/encode_text.h"

#include "printer/text_encoding.h"

namespace vellora {

Bytes EncodeText::operator()(std::string_view text) const {
    if (text.empty()) return {};
    return safe_encode_french(text, encoding_, printer_name_);
}

void EncodeText::append(Bytes& commands, std::string_view text) const {
    append_safe_encode_french(commands, text);
}

}  // namespace vellora
