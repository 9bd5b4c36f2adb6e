#include "device/printer_discovery.h"

#include <gtest/gtest.h>

#include "base/json.h"
#include "printer_io_fixture.h"

namespace vellora {
namespace {

using platform::FakeSpooler;
using platform::PaperSize;
using testing::PrinterIoTest;

TEST(DetectConnectionType, FollowsTheRuleTableInOrder) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "unknown"},
        {"USB001", "usb"},
        {"usb002", "usb"},
        {"Port USBPRINT virtuel", "usb"},
        {"USB.1", "usb"},  // rule 2 wins over the full stop of rule 4
        {"COM5", "bluetooth_com"},
        {"BTPort", "bluetooth_com"},
        {"Imprimante Bluetooth", "bluetooth_com"},
        {"lien rfcomm", "bluetooth_com"},
        {"IP_10.0.0.5", "network"},
        {"WSD-1234", "network"},
        {"EPSON TM-T20 Receipt5.1", "network"},
        {"LPT1:", "parallel"},
        {"PORTPROMPT:", "usb"},
        {"EPSON TM-T20II Receipt", "usb"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(_detect_connection_type(text), expected) << text;
    }
}

struct WidthCase {
    const char* label;
    FakeSpooler::Printer printer;
    const char* expected;
    const char* log_line;  // nullptr: no line about the width
};

class DetectPrinterWidth : public PrinterIoTest, public ::testing::WithParamInterface<WidthCase> {};

TEST_P(DetectPrinterWidth, UsesKeywordsThenPaperSizes) {
    const WidthCase& c = GetParam();
    spooler.add_printer(c.printer);

    EXPECT_EQ(paper_name(detect_printer_width(c.printer.name)), c.expected);

    const int width_lines = log.count_containing(c.printer.name);
    if (c.log_line) {
        EXPECT_TRUE(log.has("INFO", c.log_line)) << ::testing::PrintToString(log.lines());
        EXPECT_EQ(width_lines, 1);
    } else {
        EXPECT_EQ(width_lines, 0) << ::testing::PrintToString(log.lines());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DetectPrinterWidth,
    ::testing::Values(
        WidthCase{"tm_t88_name",
                  {"EPSON TM-T88V", "", "USB001", "EPSON Receipt", {}},
                  "80mm",
                  "Détection: EPSON TM-T88V identifiée comme imprimante 80mm"},
        WidthCase{"pos58_name",
                  {"POS-58 Caisse", "", "USB001", "Generic", {}},
                  "58mm",
                  "Détection: POS-58 Caisse identifiée comme imprimante 58mm"},
        WidthCase{"tm_t20mini_before_t20",
                  {"Epson TM-T20mini", "", "USB001", "", {}},
                  "58mm",
                  "Détection: Epson TM-T20mini identifiée comme imprimante 58mm"},
        WidthCase{"80mm_list_first",
                  {"Imprimante 58 large", "", "USB001", "", {}},
                  "80mm",
                  "Détection: Imprimante 58 large identifiée comme imprimante 80mm"},
        WidthCase{"keyword_in_driver",
                  {"Caisse", "", "USB001", "Star TSP100 80mm", {}},
                  "80mm",
                  "Détection: Caisse identifiée comme imprimante 80mm"},
        WidthCase{"80_inside_a_port_address",
                  {"Caisse", "", "IP_192.168.1.80", "Generic", {}},
                  "80mm",
                  "Détection: Caisse identifiée comme imprimante 80mm"},
        WidthCase{"paper_800_wide", {"Caisse", "", "USB001", "Generic", {{2100, 2970}, {800, 3000}}}, "80mm", nullptr},
        WidthCase{"paper_580_wide", {"Caisse", "", "USB001", "Generic", {{580, 3000}}}, "58mm", nullptr},
        WidthCase{"paper_480_wide",
                  {"Caisse", "", "USB001", "Generic", {{480, 3000}}},
                  "58mm",
                  "Impossible de détecter la largeur pour Caisse, utilisation de 58mm par défaut"},
        WidthCase{"no_paper_sizes",
                  {"Caisse", "", "USB001", "Generic", {}},
                  "58mm",
                  "Impossible de détecter la largeur pour Caisse, utilisation de 58mm par défaut"},
        WidthCase{"paper_sizes_fail",
                  {"Caisse", "", "USB001", "Generic", {{800, 3000}}, false, true},
                  "58mm",
                  "Impossible de détecter la largeur pour Caisse, utilisation de 58mm par défaut"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(PrinterIoTest, WidthOfAnUnreadablePrinterIsTheDefaultWithTheErrorLogged) {
    spooler.add_printer({"Verrouillee", "", "USB001", "", {}, true});
    EXPECT_EQ(paper_name(detect_printer_width("Verrouillee")), "58mm");
    EXPECT_TRUE(
        log.has("ERROR", "Erreur lors de la détection de la largeur pour Verrouillee: GetPrinter (5, 'Accès refusé')"));

    EXPECT_EQ(paper_name(detect_printer_width("Inconnue")), "58mm");
    EXPECT_EQ(log.count_containing("Erreur lors de la détection de la largeur pour Inconnue: OpenPrinter"), 1);
}

TEST_F(PrinterIoTest, NoPrinterAtAllGivesAnEmptyListLoggedAsZeroAndZero) {
    EXPECT_TRUE(get_printers().empty());
    EXPECT_TRUE(log.has("INFO", "0 imprimantes spouleur detectees"));
    EXPECT_TRUE(log.has("INFO", "0 imprimantes totales (USB + Bluetooth + reseau)"));
}

TEST_F(PrinterIoTest, ListsSpoolerPrintersThenBluetoothComPorts) {
    spooler.add_printer({"Cuisine TM-T88", "EPSON TM-T88V Receipt", "USB001", "EPSON TM-T88V", {}});
    spooler.add_printer({"Bar", "Generic text", "LPT1:", "Generic / Text Only", {}});
    spooler.set_default_printer("Bar");
    serial.add_port({"COM3", "Lien série sur Bluetooth standard (COM3)", "BTHENUM\\{00001101}_LOCALMFG&0002"});
    serial.add_port({"COM1", "Port de communication (COM1)", "ACPI\\PNP0501\\1"});
    serial.add_port({"COM7", "", "BTHENUM\\{00001101}_VID&0001"});

    const auto printers = get_printers();

    ASSERT_EQ(printers.size(), 4u);
    const Json expected = Json::parse(R"json([
      {"id": 0, "name": "Cuisine TM-T88", "port": "USB001", "driver": "EPSON TM-T88V", "is_default": false,
       "width": "80mm", "encoding": "ascii", "connection_type": "usb"},
      {"id": 1, "name": "Bar", "port": "LPT1:", "driver": "Generic / Text Only", "is_default": true,
       "width": "58mm", "encoding": "ascii", "connection_type": "usb"},
      {"id": 2, "name": "Lien série sur Bluetooth standard (COM3)", "port": "COM3", "driver": "", "is_default": false,
       "width": "58mm", "encoding": "ascii", "connection_type": "bluetooth_com", "com_port": "COM3"},
      {"id": 3, "name": "COM7", "port": "COM7", "driver": "", "is_default": false,
       "width": "58mm", "encoding": "ascii", "connection_type": "bluetooth_com", "com_port": "COM7"}
    ])json");
    Json actual = Json::array();
    for (const auto& p : printers) actual.push_back(to_json(p));
    EXPECT_EQ(actual, expected);
    // Field order is part of the answer of /printers.
    EXPECT_EQ(actual.dump(), expected.dump());
    EXPECT_TRUE(log.has("INFO", "2 imprimantes spouleur detectees"));
    EXPECT_TRUE(log.has("INFO", "Port COM Bluetooth ajoute: COM3 (Lien série sur Bluetooth standard (COM3))"));
    EXPECT_TRUE(log.has("INFO", "Port COM Bluetooth ajoute: COM7 ()"));
    EXPECT_TRUE(log.has("INFO", "4 imprimantes totales (USB + Bluetooth + reseau)"));
}

TEST_F(PrinterIoTest, BluetoothSpoolerPrinterHidesItsComPort) {
    spooler.add_printer({"Mobile", "Imprimante Bluetooth", "com4", "Generic", {}});
    serial.add_port({"COM4", "Standard Serial over Bluetooth link (COM4)", "BTHENUM\\X"});
    serial.add_port({"COM6", "rfcomm link", ""});

    const auto printers = get_printers();

    ASSERT_EQ(printers.size(), 2u);
    EXPECT_EQ(printers[0].connection_type, "bluetooth_spooler");
    EXPECT_EQ(printers[1].port, "COM6");
    EXPECT_EQ(printers[1].id, 1);
}

TEST_F(PrinterIoTest, DescriptionDecidesTheTypeAndUnreadableDetailsStayEmpty) {
    spooler.add_printer({"Salle", "EPSON Receipt 1.2", "IP_10.0.0.9", "EPSON", {}});
    spooler.add_printer({"Terrasse", "Thermal receipt", "IP_10.0.0.10", "Generic", {}});
    spooler.add_printer({"Cave", "Thermal", "USB003", "Generic", {}, true});
    // The default cannot be read: no record is the default.

    const auto printers = get_printers();

    ASSERT_EQ(printers.size(), 3u);
    EXPECT_EQ(printers[0].connection_type, "network");
    EXPECT_EQ(printers[1].connection_type, "usb");
    EXPECT_EQ(printers[2].port, "");
    EXPECT_EQ(printers[2].driver, "");
    for (const auto& p : printers) EXPECT_FALSE(p.is_default) << p.name;
}

TEST_F(PrinterIoTest, EnumerationFailuresAreLoggedAndTheOtherHalfStays) {
    spooler.fail_enumeration("EnumPrinters (1722, 'Le serveur RPC n'est pas disponible')");
    serial.add_port({"COM3", "Bluetooth", ""});
    auto printers = get_printers();
    ASSERT_EQ(printers.size(), 1u);
    EXPECT_EQ(printers[0].id, 0);
    EXPECT_TRUE(log.has(
        "ERROR", "Erreur enumeration imprimantes Windows: EnumPrinters (1722, 'Le serveur RPC n'est pas disponible')"));

    FakeSpooler working;
    working.add_printer({"Caisse", "", "USB001", "", {}});
    platform::ScopedSpoolerOverride use_working(working);
    serial.fail_enumeration("SetupDiGetClassDevs (5, 'Accès refusé')");
    printers = get_printers();
    ASSERT_EQ(printers.size(), 1u);
    EXPECT_EQ(printers[0].name, "Caisse");
    EXPECT_TRUE(log.has("ERROR", "Erreur detection ports COM BT: SetupDiGetClassDevs (5, 'Accès refusé')"));
}

TEST_F(PrinterIoTest, WithoutSerialSupportComPortsAreSkippedSilently) {
    serial.set_available(false);
    serial.add_port({"COM3", "Bluetooth", ""});
    EXPECT_TRUE(get_printers().empty());
    EXPECT_EQ(log.count_containing("COM"), 0);
}

TEST_F(PrinterIoTest, EncodingIsAlwaysAsciiAndLogged) {
    EXPECT_EQ(detect_printer_encoding("Caisse"), "ascii");
    EXPECT_TRUE(
        log.has("INFO", "Configuration ASCII universelle: Caisse → Encodage ASCII (pour toutes les imprimantes)"));
}

}  // namespace
}  // namespace vellora
