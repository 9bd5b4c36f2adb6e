#pragma once

#include <string>
#include <string_view>

#include "escpos/escpos_commands.h"
#include "escpos/job_format.h"

namespace vellora {

// The per-receipt text encoder: safe_encode_french with the encoding and
// printer name settled for one receipt, rewritten for the printer's page when
// that is not code page 858. Every receipt text becomes bytes here.
class EncodeText {
public:
    EncodeText(std::string encoding, std::string printer_name, TextPage page = TextPage::pc858)
        : encoding_(std::move(encoding)), printer_name_(std::move(printer_name)), page_(page) {}

    Bytes operator()(std::string_view text) const;

    // Appends the same bytes as operator() to the job buffer, without a
    // temporary for text that fits code page 858. Throws JobTooLarge when
    // the job would pass MAX_JOB_BYTES.
    void append(Bytes& commands, std::string_view text) const;

    // Code page 858 bytes written past the encoder (from `from` on) put in the
    // printer's page.
    void recode(Bytes& commands, std::size_t from) const {
        if (page_ != TextPage::pc858) recode_for_page(commands, from, page_);
    }

    const std::string& encoding() const { return encoding_; }
    const std::string& printer_name() const { return printer_name_; }

private:
    std::string encoding_;
    std::string printer_name_;
    TextPage page_;
};

}  // namespace vellora
