#include "escpos/job_format.h"

#include <array>

#include "escpos/cp858_table.h"

namespace vellora {

namespace {

// The WPC1252 byte of a code point that code page 858 has: Latin-1 letters
// keep their code, the euro and the florin move, the box-drawing and block
// characters (absent from WPC1252) become '?', as unencodable text does.
unsigned char wpc1252_byte(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<unsigned char>(cp);
    if (cp == U'\u20AC') return 0x80;
    if (cp == U'\u0192') return 0x83;
    return '?';
}

std::array<unsigned char, 128> cp858_to_wpc1252() {
    std::array<unsigned char, 128> table{};
    for (int byte = 0x80; byte <= 0xFF; ++byte)
        table[byte - 0x80] = wpc1252_byte(cp858_code_point(static_cast<unsigned char>(byte)));
    return table;
}

}  // namespace

JobFormat job_format(const PrinterProfile& profile) {
    JobFormat format;
    if (profile.language != CommandLanguage::escpos) return format;
    format.code_page_command = profile.code_page_command;
    // Every ESC/POS row has PC858 or WPC1252, the two pages that hold the
    // French letters and the euro.
    if (const auto pc858 = code_page_number(profile, CodePage::pc858)) {
        format.text_table = *pc858;
    } else if (const auto wpc1252 = code_page_number(profile, CodePage::wpc1252)) {
        format.text_table = *wpc1252;
        format.text_page = TextPage::wpc1252;
    }
    format.kanji_off_after_init = profile.kanji_off_after_init;
    format.mm58 = profile_geometry(profile, Paper::mm58);
    format.mm80 = profile_geometry(profile, Paper::mm80);
    format.cut = profile.cut;
    format.native_qr = profile.native_qr;
    format.native_barcodes = profile.native_barcodes;
    return format;
}

Bytes job_opening(const JobFormat& format) {
    Bytes command(ESC_INIT);
    if (format.kanji_off_after_init) command += "\x1c\x2e";  // FS .
    command += format.code_page_command;
    command += static_cast<char>(format.text_table);
    command.append("\x1b\x64\x01", 3);  // ESC d 1
    return command;
}

Bytes job_code_page_command(const JobFormat& format, std::string_view encoding) {
    Bytes command = get_codepage_command(encoding);
    if (command != ESC_SET_CODEPAGE_PC858) return command;
    command.assign(format.code_page_command);
    command += static_cast<char>(format.text_table);
    return command;
}

void recode_for_page(Bytes& bytes, std::size_t from, TextPage page) {
    if (page == TextPage::pc858) return;
    static const std::array<unsigned char, 128> table = cp858_to_wpc1252();
    for (std::size_t i = from; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte >= 0x80) bytes[i] = static_cast<char>(table[byte - 0x80]);
    }
}

}  // namespace vellora
