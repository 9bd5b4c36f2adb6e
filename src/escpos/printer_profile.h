#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "base/paper.h"
#include "escpos/escpos_commands.h"

namespace vellora {

// What a printer model reads and can do, as plain data: one row per printer
// family (device/printer_profiles.h holds the rows and finds them by name).

// The byte language a printer reads a job in.
enum class CommandLanguage {
    escpos,        // Epson's ESC/POS, and the printers that follow it
    star_line,     // Star Line Mode (TSP650II, TSP700II, TSP800II, SP700...)
    star_graphic,  // Star raster only (TSP100 family): no text commands at all
};

// The character code pages the printers' tables hold, where one matters to
// us. The bytes of each are the IBM / Windows / ISO code page of that name.
enum class CodePage {
    pc437,
    pc737,
    pc850,
    pc852,
    pc857,
    pc858,
    pc866,
    wpc1250,
    wpc1251,
    wpc1252,
    wpc1253,
    wpc1254,
    wpc1255,
    wpc1256,
    wpc1257,
    wpc1258,
    iso8859_2,
    iso8859_15,
};

// The name printers' manuals give the page: "PC858", "WPC1252", "ISO8859-15".
constexpr std::string_view code_page_name(CodePage page) {
    switch (page) {
        case CodePage::pc437: return "PC437";
        case CodePage::pc737: return "PC737";
        case CodePage::pc850: return "PC850";
        case CodePage::pc852: return "PC852";
        case CodePage::pc857: return "PC857";
        case CodePage::pc858: return "PC858";
        case CodePage::pc866: return "PC866";
        case CodePage::wpc1250: return "WPC1250";
        case CodePage::wpc1251: return "WPC1251";
        case CodePage::wpc1252: return "WPC1252";
        case CodePage::wpc1253: return "WPC1253";
        case CodePage::wpc1254: return "WPC1254";
        case CodePage::wpc1255: return "WPC1255";
        case CodePage::wpc1256: return "WPC1256";
        case CodePage::wpc1257: return "WPC1257";
        case CodePage::wpc1258: return "WPC1258";
        case CodePage::iso8859_2: return "ISO8859-2";
        case CodePage::iso8859_15: return "ISO8859-15";
    }
    return "?";
}

// The table number that selects a code page on one printer family: the n
// of ESC t n (Epson) or ESC GS t n (Star). Vendors number them differently.
struct CodePageNumber {
    CodePage page;
    int number;
};

// Text and picture width on one paper width.
struct PrintWidth {
    int font_a_columns;
    int font_b_columns;
    int dots;  // printable width of a picture line
};

// How the cash drawer is pulsed (drawer_command below gives the bytes).
enum class DrawerCommand {
    escpos_pulse,  // ESC p m t1 t2, 2 ms units
    star_bell,     // ESC BEL n1 n2 then BEL (drawer 1), or SUB (drawer 2, fixed pulse)
    star_raster,   // ESC BEL n1 n2 then ESC * r D n NUL, inside a raster job
};

// How the printer's state is read back.
enum class StatusProtocol {
    dle_eot,   // DLE EOT n, one byte per question, at any time
    star_asb,  // Star's automatic status block (ESC ACK SOH to ask for one)
    none,      // no status question is sent
};

struct PrinterProfile {
    std::string_view name;         // "generic", "epson", ... as the settings name it
    std::string_view description;  // French, as the dashboard shows it
    CommandLanguage language;
    // The command that selects a table, before its number; empty when the
    // printer has no text tables (raster only).
    std::string_view code_page_command;
    std::span<const CodePageNumber> code_pages;
    PrintWidth paper_58mm;
    PrintWidth paper_80mm;
    // FS . right after every ESC @: leaves the Chinese double-byte mode some
    // clones start in (and go back to on ESC @), where every byte from 80 on
    // is half of a Chinese character.
    bool kanji_off_after_init;
    bool native_qr;        // prints QR codes from their data; else drawn as pictures
    bool native_barcodes;  // the same for 1-D barcodes
    std::string_view cut;  // the bytes that end a job: feed and cut
    DrawerCommand drawer;
    StatusProtocol status;
};

// The table number of a code page on this printer, if it has the page.
constexpr std::optional<int> code_page_number(const PrinterProfile& profile, CodePage page) {
    for (const CodePageNumber& entry : profile.code_pages)
        if (entry.page == page) return entry.number;
    return std::nullopt;
}

constexpr const PrintWidth& print_width(const PrinterProfile& profile, Paper paper) {
    return paper == Paper::mm80 ? profile.paper_80mm : profile.paper_58mm;
}

// The bytes that pulse the drawer on connector pin 2 or 5 (drawer 1 or 2):
// on for `on_ms`, then off for `off_ms`, as near as the command's unit allows.
Bytes drawer_command(DrawerCommand command, int pin, int on_ms, int off_ms);

}  // namespace vellora
