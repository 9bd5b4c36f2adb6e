#include "receipt/encode_text.h"

#include "escpos/text_encoding.h"
#include "receipt/job_size.h"

namespace vellora {

Bytes EncodeText::operator()(std::string_view text) const {
    if (text.empty()) return {};
    Bytes bytes = safe_encode_french(text, encoding_, printer_name_);
    if (page_ != TextPage::pc858) recode_for_page(bytes, 0, page_);
    return bytes;
}

void EncodeText::append(Bytes& commands, std::string_view text) const {
    // Encoded text is about as long as its UTF-8 (a fold may add a little),
    // so the job is bounded before the bytes are appended and checked after.
    ensure_job_room(commands, text.size());
    const std::size_t start = commands.size();
    append_safe_encode_french(commands, text);
    recode(commands, start);
    ensure_job_room(commands, 0);
}

}  // namespace vellora
