// Receipts composed for each ESC/POS profile, read back on that printer by
// the emulators (never by our encoder): the text, the widths, the table and
// the cut the printer sees.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/json.h"
#include "device/printer_profiles.h"
#include "escpos/job_format.h"
#include "jobs/request_job.h"
#include "support/golden_receipts.h"
#include "support/printer_emulators/escpos_reader.h"
#include "support/printer_emulators/job_reader.h"
#include "support/source_tree_path.h"
#include "support/temp_dir.h"

namespace vellora::jobs {
namespace {

using namespace vellora::testing;

struct ProfilePrinter {
    const char* profile;
    EscPosPrinter reads;
};

// Each ESC/POS profile on a printer of its family, with that vendor's tables.
const ProfilePrinter PRINTERS[] = {
    {"generic", {PC858_AT_14_NUMBERING}},     {"epson", {EPSON_NUMBERING}},
    {"epson-42", {EPSON_NUMBERING}},          {"star-escpos", {STAR_NUMBERING, false, true}},
    {"bixolon", {BIXOLON_SRP500_NUMBERING}},  {"citizen", {CITIZEN_CT_S651_NUMBERING}},
    {"clone-58", {POS_5890_NUMBERING, true}}, {"clone-58", {ZJ_5870_NUMBERING, true}},
};

// Accented words of each layout's description that no width cuts.
std::vector<std::string> french_words(std::string_view input) {
    if (input == "standard") return {"Espèces", "Payé", "À bientôt"};
    if (input == "hotel") return {"Traoré", "Arrivée", "Départ", "séjour"};
    if (input == "mixed") return {"Résidence", "séjour", "À rendre", "Hébergement"};
    return {"République", "Tél", "Merci et à bientôt !"};
}

Json golden_input(const GoldenReceipt& layout) {
    return Json::parse(read_file(source_tree_path(VELLORA_GOLDEN_DIR) / (std::string(layout.input) + ".json")));
}

TEST(ProfileReceipts, ReadBackRightOnTheProfilesPrinter) {
    for (const ProfilePrinter& printer : PRINTERS) {
        const PrinterProfile& profile = *find_printer_profile(printer.profile);
        const JobFormat format = job_format(profile);
        const CodePage page = code_page_number(profile, CodePage::pc858) ? CodePage::pc858 : CodePage::wpc1252;
        std::string table_command(profile.code_page_command);
        table_command += static_cast<char>(*code_page_number(profile, page));
        for (const GoldenReceipt& layout : GOLDEN_RECEIPTS) {
            SCOPED_TRACE(std::string(profile.name) + " " + layout.input + " " + layout.width);
            const Json body = {{"receipt_type", layout.receipt_type}, {"data", golden_input(layout)}};
            const Bytes job = print_request_job(body, layout.width, "Caisse", Json::object(), format);
            const PrintedJob printed = read_escpos(job, printer.reads);

            EXPECT_TRUE(printed.faults.empty()) << describe(printed);
            std::string text;
            int widest = 0;
            for (const PrintedLine& line : printed.lines()) {
                text += line.text() + "\n";
                widest = std::max(widest, line.columns());
            }
            for (const std::string& word : french_words(layout.input))
                EXPECT_NE(text.find(word), std::string::npos) << word << " in\n" << text;
            EXPECT_EQ(text.find(MISSING_CHARACTER), std::string::npos) << text;
            const int columns = print_width(profile, paper_of(layout.width)).font_a_columns;
            EXPECT_LE(widest, columns) << text;
            for (const Picture& picture : printed.pictures())
                EXPECT_LE(picture.width, print_width(profile, paper_of(layout.width)).dots);

            EXPECT_NE(job.find(table_command), std::string::npos);
            // The cut ends the job; a cut section's own is followed by a line feed.
            const std::size_t cut = job.rfind(profile.cut);
            ASSERT_NE(cut, std::string::npos);
            EXPECT_EQ(job.find_first_not_of('\n', cut + profile.cut.size()), std::string::npos);
            auto last = std::find_if(printed.items.rbegin(), printed.items.rend(), [](const PrintedItem& item) {
                const auto* line = std::get_if<PrintedLine>(&item);
                return !line || !line->runs.empty();
            });
            ASSERT_NE(last, printed.items.rend());
            EXPECT_TRUE(std::holds_alternative<Cut>(*last)) << describe(printed);
        }
    }
}

}  // namespace
}  // namespace vellora::jobs
