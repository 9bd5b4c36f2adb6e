#include "receipt/encode_text.h"

#include "escpos/text_encoding.h"
#include "receipt/job_size.h"

namespace vellora {

Bytes EncodeText::operator()(std::string_view text) const {
    if (text.empty()) return {};
    return safe_encode_french(text, encoding_, printer_name_);
}

void EncodeText::append(Bytes& commands, std::string_view text) const {
    // Encoded text is about as long as its UTF-8 (a fold may add a little),
    // so the job is bounded before the bytes are appended and checked after.
    ensure_job_room(commands, text.size());
    append_safe_encode_french(commands, text);
    ensure_job_room(commands, 0);
}

}  // namespace vellora
