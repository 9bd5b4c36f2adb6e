#pragma once

#include <string>
#include <string_view>

#include "escpos/escpos_commands.h"

namespace vellora {

// The per-receipt text encoder: safe_encode_french with the encoding and
// printer name settled for one receipt. Every receipt text becomes bytes here.
class EncodeText {
public:
    EncodeText(std::string encoding, std::string printer_name)
        : encoding_(std::move(encoding)), printer_name_(std::move(printer_name)) {}

    Bytes operator()(std::string_view text) const;

    // Appends the same bytes as operator() to the job buffer, without a
    // temporary for text that fits code page 858. Throws JobTooLarge when
    // the job would pass MAX_JOB_BYTES.
    void append(Bytes& commands, std::string_view text) const;

    const std::string& encoding() const { return encoding_; }
    const std::string& printer_name() const { return printer_name_; }

private:
    std::string encoding_;
    std::string printer_name_;
};

}  // namespace vellora
