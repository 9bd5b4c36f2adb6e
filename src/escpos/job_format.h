#pragma once

#include <optional>
#include <string_view>

#include "base/paper.h"
#include "escpos/escpos_commands.h"
#include "escpos/printer_profile.h"

namespace vellora {

// The code page a job's text is written in.
enum class TextPage {
    pc858,    // the text encoder's own page
    wpc1252,  // for printers without PC858: the same letters and the euro, other bytes
};

// What an ESC/POS job takes from its printer's profile, as plain values for
// the composer. A default JobFormat is today's job frame, as `generic` gives it.
struct JobFormat {
    std::string_view code_page_command = std::string_view{"\x1b\x74", 2};  // ESC t
    int text_table = 14;                                                   // the table number of `text_page`
    TextPage text_page = TextPage::pc858;
    bool kanji_off_after_init = false;  // FS . after ESC @
    PaperGeometry mm58 = paper_geometry(Paper::mm58);
    PaperGeometry mm80 = paper_geometry(Paper::mm80);
    std::string_view cut = ESC_ROBUST_CUT;
    bool native_qr = true;
    bool native_barcodes = true;

    const PaperGeometry& geometry(Paper paper) const { return paper == Paper::mm80 ? mm80 : mm58; }
    bool operator==(const JobFormat&) const = default;
};

// The lines and pictures of one paper width on a profile. The article column
// gives first when the line is narrow (an item line takes it and 19 more),
// and a logo keeps its usual width when the paper has room for it.
constexpr PaperGeometry profile_geometry(const PrinterProfile& profile, Paper paper) {
    const PaperGeometry usual = paper_geometry(paper);
    const PrintWidth& width = print_width(profile, paper);
    const int article = width.font_a_columns - 19;
    return {width.font_a_columns, article < usual.article_width ? article : usual.article_width, width.dots,
            width.dots < usual.logo_dots ? width.dots : usual.logo_dots};
}

// The job format of a profile. Profiles in a Star language get today's frame:
// their encoders translate the composed job (jobs/printer_language.h).
JobFormat job_format(const PrinterProfile& profile);

// ESC @, FS . where the printer needs it, the table of the job's text, ESC d 1:
// get_robust_init_command's bytes for the default format.
Bytes job_opening(const JobFormat& format);

// The code page command for a composer encoding name: the format's table for
// every name written in the encoder's page, get_codepage_command's bytes for
// the others.
Bytes job_code_page_command(const JobFormat& format, std::string_view encoding);

// Code page 858 bytes rewritten in place, from `from` on, for the format's page.
void recode_for_page(Bytes& bytes, std::size_t from, TextPage page);

}  // namespace vellora
