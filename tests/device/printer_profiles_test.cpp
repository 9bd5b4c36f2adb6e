// The profile table's sanity: `generic` is today's bytes and widths, read
// from where today's code has them; every profile can print French and fits
// its paper.
#include "device/printer_profiles.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "base/paper.h"
#include "escpos/byte_hex.h"
#include "escpos/escpos_commands.h"

namespace vellora {
namespace {

using testing::hex;

int table_number_byte(std::string_view command) { return static_cast<unsigned char>(command.at(2)); }

TEST(PrinterProfiles, GenericIsTodaysBytes) {
    const PrinterProfile& generic = generic_profile();
    EXPECT_EQ(generic.name, "generic");
    EXPECT_EQ(generic.language, CommandLanguage::escpos);
    EXPECT_EQ(hex(generic.code_page_command), hex(ESC_SET_CODEPAGE_PC858.substr(0, 2)));
    // The job frame selects table 14 for code page 858 (get_robust_init_command).
    EXPECT_EQ(code_page_number(generic, CodePage::pc858), table_number_byte(ESC_SET_CODEPAGE_PC858));
    EXPECT_NE(get_robust_init_command().find(ESC_SET_CODEPAGE_PC858), std::string::npos);
    EXPECT_EQ(code_page_number(generic, CodePage::pc437), table_number_byte(get_codepage_command("cp437")));
    EXPECT_EQ(code_page_number(generic, CodePage::pc850), table_number_byte(get_codepage_command("cp850")));

    for (const Paper paper : {Paper::mm58, Paper::mm80}) {
        EXPECT_EQ(print_width(generic, paper).font_a_columns, paper_geometry(paper).columns) << paper_name(paper);
        EXPECT_EQ(print_width(generic, paper).dots, paper_geometry(paper).dots) << paper_name(paper);
    }

    EXPECT_FALSE(generic.kanji_off_after_init);
    EXPECT_TRUE(generic.native_qr);
    EXPECT_TRUE(generic.native_barcodes);
    EXPECT_EQ(hex(generic.cut), hex(get_robust_cut_command()));
    for (const int pin : {2, 5})
        EXPECT_EQ(hex(drawer_command(generic.drawer, pin, 100, 500)), hex(drawer_pulse_command(pin, 100, 500)));
    EXPECT_EQ(generic.status, StatusProtocol::dle_eot);
}

TEST(PrinterProfiles, FoundByNameWithoutRegardToCase) {
    for (const char* name : {"generic", "epson", "epson-42", "star-escpos", "star-line", "star-graphic", "bixolon",
                             "citizen", "clone-58"}) {
        const PrinterProfile* profile = find_printer_profile(name);
        ASSERT_NE(profile, nullptr) << name;
        EXPECT_EQ(profile->name, name);
    }
    EXPECT_EQ(find_printer_profile("Epson-42"), find_printer_profile("epson-42"));
    EXPECT_EQ(find_printer_profile("epson42"), nullptr);
    EXPECT_EQ(find_printer_profile(""), nullptr);

    const auto names = printer_profile_names();
    EXPECT_EQ(names.size(), printer_profiles().size());
    EXPECT_EQ(std::set<std::string_view>(names.begin(), names.end()).size(), names.size()) << "names are unique";
    EXPECT_EQ(names.front(), "generic");
}

TEST(PrinterProfiles, EveryTextProfileHasAPageForFrench) {
    for (const PrinterProfile& profile : printer_profiles()) {
        EXPECT_FALSE(profile.description.empty()) << profile.name;
        if (profile.language == CommandLanguage::star_graphic) {
            // The whole receipt is a picture: no text table reaches the printer.
            EXPECT_TRUE(profile.code_pages.empty()) << profile.name;
            EXPECT_TRUE(profile.code_page_command.empty()) << profile.name;
            continue;
        }
        EXPECT_TRUE(code_page_number(profile, CodePage::pc858) || code_page_number(profile, CodePage::wpc1252))
            << profile.name;
        std::set<int> numbers;
        for (const CodePageNumber& entry : profile.code_pages) {
            EXPECT_TRUE(entry.number >= 0 && entry.number <= 255) << profile.name;
            EXPECT_TRUE(numbers.insert(entry.number).second) << profile.name << ": table " << entry.number << " twice";
        }
    }
}

TEST(PrinterProfiles, ColumnsFitTheDots) {
    // Font A cells are 12 dots wide, Font B cells 9; a raster line is whole bytes.
    for (const PrinterProfile& profile : printer_profiles()) {
        for (const PrintWidth* paper : {&profile.paper_58mm, &profile.paper_80mm}) {
            EXPECT_EQ(paper->dots % 8, 0) << profile.name;
            EXPECT_LE(paper->font_a_columns * 12, paper->dots) << profile.name;
            EXPECT_LE(paper->font_b_columns * 9, paper->dots) << profile.name;
            EXPECT_GT(paper->font_b_columns, paper->font_a_columns) << profile.name;
        }
        EXPECT_LT(profile.paper_58mm.dots, profile.paper_80mm.dots) << profile.name;
        EXPECT_FALSE(profile.cut.empty()) << profile.name;
    }
}

}  // namespace
}  // namespace vellora
