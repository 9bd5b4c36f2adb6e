#include "device/diagnostics.h"

#include <sstream>

#include <gtest/gtest.h>

#include "base/json.h"
#include "escpos/byte_hex.h"
#include "printer_io_fixture.h"

namespace vellora {
namespace {

using testing::hex;
using testing::PrinterIoTest;

std::tm christmas_evening() {
    std::tm t{};
    t.tm_mday = 25;
    t.tm_mon = 11;
    t.tm_year = 124;
    t.tm_hour = 18;
    t.tm_min = 5;
    t.tm_sec = 9;
    return t;
}

const std::string INIT =
    "\x1b@"
    "\x1bt\x0e"
    "\x1b"
    "d\x01";
const std::string CODEPAGE_ASCII = "\x1bt\x0e";
const std::string CUT = std::string(
                            "\x1b"
                            "d\x05"
                            "\x1dVA",
                            6) +
                        std::string(1, '\0') + "\x1dVB" + std::string(1, '\0');
const std::string CENTER = std::string(
    "\x1b"
    "a\x01");
const std::string LEFT = std::string(
                             "\x1b"
                             "a",
                             2) +
                         std::string(1, '\0');
const std::string BOLD_ON =
    "\x1b"
    "E\x01";
const std::string BOLD_OFF = std::string(
                                 "\x1b"
                                 "E",
                                 2) +
                             std::string(1, '\0');
const std::string DOUBLE_ON = "\x1b!\x10";
const std::string DOUBLE_OFF = std::string("\x1b!", 2) + std::string(1, '\0');

TEST_F(PrinterIoTest, TestTicketForAn80mmPrinter) {
    spooler.add_printer({"Caisse TM-T88", "", "USB001", "", {}});
    const Bytes expected = INIT + CODEPAGE_ASCII + CENTER + BOLD_ON + DOUBLE_ON + "TEST D'IMPRESSION\n" + DOUBLE_OFF +
                           BOLD_OFF + "\n" + LEFT +
                           "Imprimante: Caisse TM-T88\n"
                           "Type: 80mm\n"
                           "Encodage: ascii (ASCII universel)\n"
                           "Date: 25/12/2024 18:05:09\n\n"
                           "=== TEST FRANCAIS -> ASCII ===\n"
                           "Cafe francais -> Cafe francais\n"
                           "Hotel de luxe -> Hotel de luxe\n"
                           "Reservation -> Reservation\n"
                           "A bientot -> A bientot\n"
                           "Francois -> Francois\n"
                           "15,50EUR -> 15,50 EUR\n"
                           "Creme brulee -> Creme brulee\n"
                           "\n" +
                           CENTER + "*** ASCII UNIVERSEL - TEST OK ***\n\n\n" + CUT;
    const Bytes ticket = compose_test_ticket("Caisse TM-T88", christmas_evening());
    EXPECT_EQ(ticket, expected) << hex(ticket) << "\n" << hex(expected);
}

// At 32 columns the two fixed lines of 33 characters break at the blank that
// evens them out, and a long printer name at the last blank that fits; no
// word is cut or changed.
TEST_F(PrinterIoTest, TestTicketLinesFitA58mmPrinter) {
    const std::string name = "Imprimante thermique du bar de la grande terrasse";
    spooler.add_printer({name, "", "USB001", "", {}});
    const Bytes ticket = compose_test_ticket(name, christmas_evening());
    const Bytes expected_lines = LEFT +
                                 "Imprimante: Imprimante thermique\n"
                                 "du bar de la grande terrasse\n"
                                 "Type: 58mm\n"
                                 "Encodage: ascii\n"
                                 "(ASCII universel)\n";
    EXPECT_NE(ticket.find(expected_lines), std::string::npos) << ticket;
    EXPECT_NE(ticket.find(CENTER + "*** ASCII UNIVERSEL\n- TEST OK ***\n\n\n" + CUT), std::string::npos) << ticket;
}

TEST_F(PrinterIoTest, TestTicketKeepsCodePageAccentsInThePrinterName) {
    spooler.add_printer({"Réception", "", "USB001", "", {}});
    const Bytes ticket = compose_test_ticket("Réception", christmas_evening());
    EXPECT_NE(ticket.find("Imprimante: R\x82"
                          "ception\nType: 58mm\n"),
              std::string::npos)
        << hex(ticket);
}

TEST_F(PrinterIoTest, CutTestEndsWithTheCutRightAfterTheLastLine) {
    const Bytes expected = INIT + CODEPAGE_ASCII + CENTER + BOLD_ON +
                           "TEST COUPE IMM\x90"
                           "DIATE\n" +
                           BOLD_OFF + "\n" + LEFT +
                           "Imprimante: Bar\n"
                           "Date: 25/12/2024 18:05:09\n\n"
                           "Ce re\x87u DOIT se couper\n"
                           "imm\x82"
                           "diatement apr\x8as impression\n"
                           "sans attendre le prochain job.\n\n" +
                           CENTER + BOLD_ON +
                           "*** COUPE FORC\x90"
                           "E ***\n" +
                           BOLD_OFF + CUT;
    const Bytes ticket = compose_cut_test("Bar", christmas_evening());
    EXPECT_EQ(ticket, expected) << hex(ticket) << "\n" << hex(expected);
    EXPECT_EQ(hex(ticket.substr(ticket.size() - 14)), "1B 45 00 1B 64 05 1D 56 41 00 1D 56 42 00");
}

TEST_F(PrinterIoTest, PrintTestGoesThroughTheSpoolerWhateverTheOutcome) {
    spooler.add_printer({"Caisse", "", "USB001", "", {}});
    EXPECT_TRUE(print_test("Caisse"));
    ASSERT_EQ(spooler.jobs().size(), 1u);
    EXPECT_EQ(spooler.jobs()[0].document_name, "Impression Orvanta");
    EXPECT_NE(spooler.jobs()[0].data.find("TEST D'IMPRESSION"), std::string::npos);

    // A Bluetooth COM record's name is no spooler printer.
    EXPECT_FALSE(print_test("COM3"));
    EXPECT_EQ(log.count_containing("Erreur impression spouleur COM3"), 1);
}

TEST_F(PrinterIoTest, ImmediateCutWritesItsVerdict) {
    spooler.add_printer({"Bar", "", "USB001", "", {}});
    std::ostringstream console;
    EXPECT_TRUE(test_immediate_cut("Bar", console));
    EXPECT_EQ(console.str(),
              "✅ Test de coupe immédiate envoyé à Bar\n"
              "🔍 Vérifiez que le reçu se coupe IMMÉDIATEMENT\n"
              "❌ Si il ne se coupe pas, le problème persiste\n");
    EXPECT_TRUE(log.has("INFO", "🧪 TEST DE COUPE IMMÉDIATE pour Bar"));
    ASSERT_EQ(spooler.jobs().size(), 1u);

    std::ostringstream failed;
    EXPECT_FALSE(test_immediate_cut("Absente", failed));
    EXPECT_EQ(failed.str(), "❌ Échec du test sur Absente\n");
}

TEST_F(PrinterIoTest, EncodingReportHasFiveIdenticalEntriesAndPrintsNothing) {
    spooler.add_printer({"Caisse", "", "USB001", "", {}});
    const Json report = test_all_encodings_on_printer("Caisse");

    const std::string sample = "Caf\uFFFD fran\uFFFDais: \uFFFD\uFFFD\uFFFD\uFFFD\uFFFD EUR 15,50";
    std::vector<std::string> names;
    for (const auto& [name, entry] : report.items()) {
        names.push_back(name);
        const Json expected = {{"success", true},
                               {"actual_encoding", name},
                               {"encoded_length", 30},
                               {"sample", sample},
                               {"recommended", name == "ascii"}};
        EXPECT_EQ(entry.dump(), expected.dump());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"ascii", "cp1252", "cp850", "cp437", "latin1"}));
    EXPECT_TRUE(spooler.jobs().empty());
    EXPECT_TRUE(log.has("INFO", "Test de tous les encodages sur Caisse (ASCII recommandé)"));
}

TEST_F(PrinterIoTest, EncodingReportConsoleRendering) {
    std::ostringstream console;
    const Json report = print_encoding_test_results("Caisse", console);
    EXPECT_EQ(report.size(), 5u);

    const std::string sample = "   Aperçu: Caf\uFFFD fran\uFFFDais: \uFFFD\uFFFD\uFFFD\uFFFD\uFFFD EUR 15,50\n\n";
    const std::string expected = "\n🧪 RÉSULTATS TEST ENCODAGE - Caisse\n" + std::string(60, '=') + "\n" +
                                 "✅ ascii    → ascii    (30 bytes) ⭐ RECOMMANDÉ\n" + sample +
                                 "✅ cp1252   → cp1252   (30 bytes)\n" + sample + "✅ cp850    → cp850    (30 bytes)\n" +
                                 sample + "✅ cp437    → cp437    (30 bytes)\n" + sample +
                                 "✅ latin1   → latin1   (30 bytes)\n" + sample +
                                 "🎯 RECOMMANDATION: ASCII est maintenant l'encodage universel pour toutes les "
                                 "imprimantes\n"
                                 "   → Conversion française automatique: café → cafe, hôtel → hotel\n"
                                 "   → Symboles: 15,50€ → 15,50 EUR\n";
    EXPECT_EQ(console.str(), expected);
}

}  // namespace
}  // namespace vellora
