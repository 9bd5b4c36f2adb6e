#include "device/printer_profiles.h"

#include <array>

#include "base/ascii_case.h"

namespace vellora {

namespace {

// How sure each value is, in the words of our printer facts: read in the
// vendor's manual, read in a printer profile database, a forum report, or
// inferred. Where nothing is known, the row takes the value that prints right
// on every model of the family and says so.

constexpr std::string_view ESC_T{"\x1b\x74", 2};
constexpr std::string_view ESC_GS_T{"\x1b\x1d\x74", 3};

// ESC d 5, GS V 65 0, GS V 66 0: the job closing of get_robust_cut_command.
constexpr std::string_view ESCPOS_CUT = ESC_ROBUST_CUT;

// 203 dpi (8 dots per mm), 12-dot Font A and 9-dot Font B: 384 and 576 dots
// are 48 and 72 mm, today's widths.
constexpr PrintWidth DOTS_384{32, 42, 384};
constexpr PrintWidth DOTS_576{48, 64, 576};
// 180 dpi Epson heads: 360 and 512 dots (database); the columns are those
// dots over the same 12- and 9-dot fonts.
constexpr PrintWidth DOTS_360{30, 40, 360};
constexpr PrintWidth DOTS_512{42, 56, 512};

// Today's job frame: ESC t 14 for code page 858, as only a few clones number
// it; 0 and 2 as get_codepage_command gives them for cp437 and cp850.
constexpr std::array GENERIC_TABLES{
    CodePageNumber{CodePage::pc437, 0},
    CodePageNumber{CodePage::pc850, 2},
    CodePageNumber{CodePage::pc858, 14},
};

// Epson's numbering, as the TM-T20II/III and TM-m30III have it (database;
// the TM-T20III's 0, 2, 16 and 19 were checked on a unit, the TM-m30III's
// database file was tested on one). On these, 14 is Greek.
constexpr std::array EPSON_TABLES{
    CodePageNumber{CodePage::pc437, 0},      CodePageNumber{CodePage::pc850, 2},
    CodePageNumber{CodePage::pc857, 13},     CodePageNumber{CodePage::pc737, 14},
    CodePageNumber{CodePage::wpc1252, 16},   CodePageNumber{CodePage::pc866, 17},
    CodePageNumber{CodePage::pc852, 18},     CodePageNumber{CodePage::pc858, 19},
    CodePageNumber{CodePage::iso8859_2, 39}, CodePageNumber{CodePage::iso8859_15, 40},
    CodePageNumber{CodePage::wpc1250, 45},   CodePageNumber{CodePage::wpc1251, 46},
    CodePageNumber{CodePage::wpc1253, 47},   CodePageNumber{CodePage::wpc1254, 48},
    CodePageNumber{CodePage::wpc1255, 49},   CodePageNumber{CodePage::wpc1256, 50},
    CodePageNumber{CodePage::wpc1257, 51},   CodePageNumber{CodePage::wpc1258, 52},
};

// The pages every one of the TM-T88III, IV and V has (database): the III
// stops at 19, and its 18 is listed as PC862, which is doubtful, so PC852 is
// left out. The Epson models this row takes in without facts have these too.
constexpr std::array EPSON_42_TABLES{
    CodePageNumber{CodePage::pc437, 0},  CodePageNumber{CodePage::pc850, 2},  CodePageNumber{CodePage::wpc1252, 16},
    CodePageNumber{CodePage::pc866, 17}, CodePageNumber{CodePage::pc858, 19},
};

// Star's ESC GS t numbering (Line Mode manual; the database gives StarPRNT's
// mC-Print the same). Star has no PC850: 4 (PC858) serves for it.
constexpr std::array STAR_TABLES{
    CodePageNumber{CodePage::pc437, 1},    CodePageNumber{CodePage::pc858, 4},    CodePageNumber{CodePage::pc852, 5},
    CodePageNumber{CodePage::pc866, 10},   CodePageNumber{CodePage::pc857, 12},   CodePageNumber{CodePage::pc737, 15},
    CodePageNumber{CodePage::wpc1252, 32}, CodePageNumber{CodePage::wpc1250, 33}, CodePageNumber{CodePage::wpc1251, 34},
};

// Above 19 Bixolon's older numbering leaves Epson's (on an SRP-500, 21 is
// PC862): only 0-5 and 16-19 agree across the SRP-S300 (database), SRP-500
// and SRP-275 (manuals). The SRP-350 family's table was not found.
constexpr std::array BIXOLON_TABLES{
    CodePageNumber{CodePage::pc437, 0},  CodePageNumber{CodePage::pc850, 2},  CodePageNumber{CodePage::wpc1252, 16},
    CodePageNumber{CodePage::pc866, 17}, CodePageNumber{CodePage::pc852, 18}, CodePageNumber{CodePage::pc858, 19},
};

// The CT-S651's numbers 0-9 (database), in the order of the CT-S310II's own
// list of pages (manual; its numbers are inferred from that order). The
// CT-S310II lists no PC858, so French goes through WPC1252 at 9.
constexpr std::array CITIZEN_TABLES{
    CodePageNumber{CodePage::pc437, 0}, CodePageNumber{CodePage::pc850, 2}, CodePageNumber{CodePage::pc852, 6},
    CodePageNumber{CodePage::pc866, 7}, CodePageNumber{CodePage::pc857, 8}, CodePageNumber{CodePage::wpc1252, 9},
};

// What the POS-5890 family and the ZJ-5870 share (database): the ZJ-5870
// stops at 18, so PC858 (19 on the POS-5890) is left out and French goes
// through WPC1252 at 16.
constexpr std::array CLONE_58_TABLES{
    CodePageNumber{CodePage::pc437, 0},  CodePageNumber{CodePage::pc850, 2},  CodePageNumber{CodePage::wpc1252, 16},
    CodePageNumber{CodePage::pc866, 17}, CodePageNumber{CodePage::pc852, 18},
};

constexpr std::array PROFILES{
    PrinterProfile{
        .name = "generic",
        .description = "Imprimante ESC/POS non identifiée : table 14 pour la page 858, 32 ou 48 colonnes",
        .language = CommandLanguage::escpos,
        .code_page_command = ESC_T,
        .code_pages = GENERIC_TABLES,
        // Font B is not used today; its columns are the 9-dot font's.
        .paper_58mm = DOTS_384,
        .paper_80mm = DOTS_576,
        .kanji_off_after_init = false,
        .native_qr = true,
        .native_barcodes = true,
        .cut = ESCPOS_CUT,
        .drawer = DrawerCommand::escpos_pulse,
        .status = StatusProtocol::dle_eot,
    },
    PrinterProfile{
        .name = "epson",
        .description = "Epson TM-T20II/III, TM-m30III : page 858 en table 19, 48 colonnes en 80 mm",
        .language = CommandLanguage::escpos,
        .code_page_command = ESC_T,
        .code_pages = EPSON_TABLES,
        // 80 mm: 576 dots, 48 and 64 columns (manual and database). 58 mm is
        // inferred from the 203-dpi head.
        .paper_58mm = DOTS_384,
        .paper_80mm = DOTS_576,
        .kanji_off_after_init = false,
        // As today's bytes: these recent models are not reported failing
        // with GS ( k and GS k (not confirmed in our facts).
        .native_qr = true,
        .native_barcodes = true,
        .cut = ESCPOS_CUT,
        .drawer = DrawerCommand::escpos_pulse,
        .status = StatusProtocol::dle_eot,  // Epson's manual
    },
    PrinterProfile{
        .name = "epson-42",
        .description = "Epson TM-T88III/IV/V et autres TM-T ou TM-m : 42 colonnes et 512 points en 80 mm",
        .language = CommandLanguage::escpos,
        .code_page_command = ESC_T,
        .code_pages = EPSON_42_TABLES,
        // 512 dots and 12x24 / 9x17 fonts at 80 mm (database, fonts in the
        // manual); 360 dots at 58 mm (database, TM-T88II with a 58 mm guide).
        .paper_58mm = DOTS_360,
        .paper_80mm = DOTS_512,
        .kanji_off_after_init = false,
        // Not known for the TM-T88III/IV: a QR code drawn as a picture
        // prints on all three. Barcodes (GS k) are older than QR codes.
        .native_qr = false,
        .native_barcodes = true,
        .cut = ESCPOS_CUT,
        .drawer = DrawerCommand::escpos_pulse,
        .status = StatusProtocol::dle_eot,
    },
    PrinterProfile{
        .name = "star-escpos",
        .description = "Star en émulation ESC/POS (mC-Print2/3, TSP600/TSP800 réglées en ESC/POS)",
        .language = CommandLanguage::escpos,
        // The database drives these with ESC GS t and Star's numbers even in
        // emulation; Star's own ESC/POS manual was not read to confirm it.
        .code_page_command = ESC_GS_T,
        .code_pages = STAR_TABLES,
        // 576 dots at 80 mm (database for the TSP600; assumed for the
        // mC-Print3). 384 at 58 mm is within every Star 58 mm print area.
        .paper_58mm = DOTS_384,
        .paper_80mm = DOTS_576,
        .kanji_off_after_init = false,
        // Whether the emulation prints GS ( k and GS k is not known:
        // pictures print everywhere.
        .native_qr = false,
        .native_barcodes = false,
        .cut = ESCPOS_CUT,
        .drawer = DrawerCommand::escpos_pulse,
        // Not known which status the emulation answers; a lone 04 byte is a
        // status question to Star's own firmware. Nothing is asked.
        .status = StatusProtocol::none,
    },
    PrinterProfile{
        .name = "star-line",
        .description = "Star en mode ligne (TSP650II, TSP700II, TSP800II, SP700)",
        .language = CommandLanguage::star_line,
        .code_page_command = ESC_GS_T,
        .code_pages = STAR_TABLES,
        // 576 dots at 80 mm and 48 columns at the 12-dot pitch (manual; the
        // columns inferred). The 58 mm print areas are 406 to 420 dots: 384
        // fits in all of them.
        .paper_58mm = DOTS_384,
        .paper_80mm = DOTS_576,
        .kanji_off_after_init = false,
        // ESC GS y (QR) and ESC b (barcodes), Line Mode manual.
        .native_qr = true,
        .native_barcodes = true,
        // ESC d 2: feed to the cutter, then a full cut, as GS V 65 first does.
        .cut = std::string_view{"\x1b\x64\x02", 3},
        .drawer = DrawerCommand::star_bell,
        .status = StatusProtocol::star_asb,
    },
    PrinterProfile{
        .name = "star-graphic",
        .description = "Star TSP100 (TSP143) : tout le reçu imprimé en image",
        .language = CommandLanguage::star_graphic,
        // Raster only: text never reaches the printer as characters.
        .code_page_command = {},
        .code_pages = {},
        // 576 dots at 80 mm is assumed (not confirmed); the columns are those
        // the picture is laid out in, with the 12-dot font.
        .paper_58mm = DOTS_384,
        .paper_80mm = DOTS_576,
        .kanji_off_after_init = false,
        .native_qr = false,
        .native_barcodes = false,
        // ESC FF EOT runs the end-of-job mode, which the job sets to 9 (feed
        // and full cut; the default on cutter models).
        .cut = std::string_view{"\x1b\x0c\x04", 3},
        .drawer = DrawerCommand::star_raster,
        .status = StatusProtocol::star_asb,
    },
    PrinterProfile{
        .name = "bixolon",
        .description = "Bixolon SRP (SRP-350III, SRP-S300, SRP-500) : page 858 en table 19",
        .language = CommandLanguage::escpos,
        .code_page_command = ESC_T,
        .code_pages = BIXOLON_TABLES,
        // Not found for the SRP-350 family; the database's 640 dots for the
        // SRP-S300 look like the whole paper. 512 dots and 42 columns (180
        // dpi) print right on 180 and 203 dpi heads alike.
        .paper_58mm = DOTS_360,
        .paper_80mm = DOTS_512,
        .kanji_off_after_init = false,
        // QR codes not known across the family (the SRP-350 is old).
        .native_qr = false,
        .native_barcodes = true,
        .cut = ESCPOS_CUT,
        .drawer = DrawerCommand::escpos_pulse,
        .status = StatusProtocol::dle_eot,  // the SRP-350 manual
    },
    PrinterProfile{
        .name = "citizen",
        .description = "Citizen CT-S (CT-S310II, CT-S651, CT-S801) : page 1252 en table 9",
        .language = CommandLanguage::escpos,
        .code_page_command = ESC_T,
        .code_pages = CITIZEN_TABLES,
        // The CT-S651 prints 640 dots at 80 mm (database); 576 fits it and the
        // other 203-dpi models, whose width is not known.
        .paper_58mm = DOTS_384,
        .paper_80mm = DOTS_576,
        // Citizen's FS . is the UTF-8 switch's partner, not a Chinese trap.
        .kanji_off_after_init = false,
        .native_qr = false,  // not known across the family
        .native_barcodes = true,
        .cut = ESCPOS_CUT,
        .drawer = DrawerCommand::escpos_pulse,
        .status = StatusProtocol::dle_eot,  // Citizen's manual sorts its replies
    },
    PrinterProfile{
        .name = "clone-58",
        .description = "Imprimante 58 mm générique (POS-58, Xprinter XP-58, Zjiang ZJ-5870) : mode chinois coupé",
        .language = CommandLanguage::escpos,
        .code_page_command = ESC_T,
        .code_pages = CLONE_58_TABLES,
        // 384 dots, 32 and 42 columns (database); 80 mm as today's.
        .paper_58mm = DOTS_384,
        .paper_80mm = DOTS_576,
        // Many start in Chinese mode and one report has ESC @ bring it back
        // (forum reports): FS . after every ESC @.
        .kanji_off_after_init = true,
        // Clones vary; a QR picture prints on all of them.
        .native_qr = false,
        .native_barcodes = true,
        .cut = ESCPOS_CUT,
        .drawer = DrawerCommand::escpos_pulse,
        .status = StatusProtocol::dle_eot,  // as today; not confirmed on clones
    },
};

}  // namespace

std::span<const PrinterProfile> printer_profiles() { return PROFILES; }

std::vector<std::string_view> printer_profile_names() {
    std::vector<std::string_view> names;
    names.reserve(PROFILES.size());
    for (const PrinterProfile& profile : PROFILES) names.push_back(profile.name);
    return names;
}

const PrinterProfile* find_printer_profile(std::string_view name) {
    const std::string wanted = ascii_lower(name);
    for (const PrinterProfile& profile : PROFILES)
        if (profile.name == wanted) return &profile;
    return nullptr;
}

const PrinterProfile& generic_profile() { return PROFILES.front(); }

}  // namespace vellora
