// Each profile against its vendors' own tables, as the printer emulators
// hold them: its table numbers select the pages it says, and a job written
// from its data (table, FS ., drawer, cut) reads back right on that printer.
#include "device/printer_profiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "support/printer_emulators/code_tables.h"
#include "support/printer_emulators/escpos_reader.h"
#include "support/printer_emulators/star_line_reader.h"
#include "support/printer_emulators/star_raster_reader.h"

namespace vellora {
namespace {

using namespace testing;
using namespace std::literals;

struct VendorPrinter {
    const char* profile;
    const char* printer;
    EscPosPrinter reads;  // for Star Line Mode, only its tables
};

const VendorPrinter VENDOR_PRINTERS[] = {
    {"generic", "a clone with PC858 at 14", {PC858_AT_14_NUMBERING}},
    {"epson", "Epson", {EPSON_NUMBERING}},
    {"epson-42", "Epson", {EPSON_NUMBERING}},
    {"star-escpos", "Star in ESC/POS emulation", {STAR_NUMBERING, false, true}},
    {"star-line", "Star Line Mode", {STAR_NUMBERING}},
    {"bixolon", "SRP-500", {BIXOLON_SRP500_NUMBERING}},
    {"bixolon", "SRP-S300", {BIXOLON_SRP_S300_NUMBERING}},
    {"citizen", "CT-S651", {CITIZEN_CT_S651_NUMBERING}},
    {"clone-58", "POS-5890 in Chinese mode", {POS_5890_NUMBERING, true}},
    {"clone-58", "ZJ-5870 in Chinese mode", {ZJ_5870_NUMBERING, true}},
};

constexpr std::string_view FRENCH = "Crème brûlée à 15,50 € - Reçu n° 42";

const PrinterProfile& profile_of(const VendorPrinter& vendor) {
    const PrinterProfile* profile = find_printer_profile(vendor.profile);
    if (!profile) throw std::logic_error(std::string("no profile ") + vendor.profile);
    return *profile;
}

TEST(PrinterProfilesOnVendorTables, TableNumbersSelectThePagesTheProfileNames) {
    std::set<std::string_view> checked;
    for (const VendorPrinter& vendor : VENDOR_PRINTERS) {
        const PrinterProfile& profile = profile_of(vendor);
        checked.insert(profile.name);
        for (const CodePageNumber& entry : profile.code_pages) {
            const char* page = page_of(vendor.reads.tables, entry.number);
            EXPECT_TRUE(page && std::strcmp(page, iconv_name(entry.page)) == 0)
                << profile.name << " on " << vendor.printer << ": table " << entry.number << " is "
                << (page ? page : "absent") << ", not " << code_page_name(entry.page);
        }
    }
    for (const PrinterProfile& profile : printer_profiles()) {
        if (profile.language == CommandLanguage::star_graphic) continue;
        EXPECT_TRUE(checked.count(profile.name)) << profile.name << " has no vendor table here";
    }
}

TEST(PrinterProfilesOnVendorTables, FrenchDrawerAndCutReadBack) {
    for (const VendorPrinter& vendor : VENDOR_PRINTERS) {
        const PrinterProfile& profile = profile_of(vendor);
        const CodePage page = code_page_number(profile, CodePage::pc858) ? CodePage::pc858 : CodePage::wpc1252;
        std::string job = "\x1b@";
        if (profile.kanji_off_after_init) job += "\x1c.";
        job += profile.code_page_command;
        job += static_cast<char>(*code_page_number(profile, page));
        job += encode_text(iconv_name(page), FRENCH).value() + "\n";
        job += drawer_command(profile.drawer, 2, 100, 500);
        job += profile.cut;

        const PrintedJob printed = profile.language == CommandLanguage::star_line
                                       ? read_star_line(job, {vendor.reads.tables})
                                       : read_escpos(job, vendor.reads);
        const std::string where = std::string(profile.name) + " on " + vendor.printer + "\n" + describe(printed);
        ASSERT_FALSE(printed.texts().empty()) << where;
        EXPECT_EQ(printed.texts().front(), FRENCH) << where;
        for (std::size_t i = 1; i < printed.texts().size(); ++i) EXPECT_EQ(printed.texts()[i], "") << where;
        EXPECT_EQ(printed.all<DrawerPulse>(), (std::vector<DrawerPulse>{{1, 100, 500}})) << where;
        ASSERT_FALSE(printed.items.empty());
        EXPECT_TRUE(std::holds_alternative<Cut>(printed.items.back())) << where;
        EXPECT_TRUE(printed.faults.empty()) << where;
    }
}

TEST(PrinterProfilesOnVendorTables, StarGraphicDrawerAndCutReadBackInARasterJob) {
    const PrinterProfile& profile = *find_printer_profile("star-graphic");
    const std::string job = "\x1b*rA"s + "b\x01\x00\x80"s + drawer_command(profile.drawer, 2, 100, 500) +
                            std::string(profile.cut) + "\x1b*rB"s;
    const PrintedJob printed = read_star_raster(job);
    ASSERT_EQ(printed.items.size(), 3u) << describe(printed);
    EXPECT_EQ(printed.all<DrawerPulse>(), (std::vector<DrawerPulse>{{1, 100, 500}}));
    EXPECT_EQ(printed.pictures().size(), 1u);
    EXPECT_EQ(printed.cuts(), std::vector<Cut>{{CutKind::full}});
    EXPECT_TRUE(printed.faults.empty()) << describe(printed);
}

}  // namespace
}  // namespace vellora
