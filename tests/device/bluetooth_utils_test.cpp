#include "device/bluetooth_utils.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "base/json.h"
#include "escpos/byte_hex.h"
#include "platform/fake/bluetooth_fake.h"
#include "platform/fake/serial_port_fake.h"
#include "support/log_capture.h"

namespace vellora {
namespace {

using platform::BluetoothInquiry;
using ::testing::HasSubstr;
using testing::LogCapture;
using namespace std::string_literals;

class SerialFixture : public ::testing::Test {
protected:
    platform::FakeSerialPorts ports;
    platform::ScopedSerialPortsOverride use_ports{ports};
};

class BluetoothFixture : public ::testing::Test {
protected:
    platform::FakeBluetoothStack stack;
    platform::ScopedBluetoothStackOverride use_stack{stack};
};

// ---- COM port listing ----

TEST_F(SerialFixture, ListsEveryPortInOrderAndMarksBluetoothOnesByDescriptionOrHardwareId) {
    struct Case {
        const char* device;
        const char* description;
        const char* hwid;
        bool bluetooth;
    };
    const Case cases[] = {
        {"COM1", "USB-SERIAL CH340", "USB VID:PID=1A86:7523", false},
        {"COM5", "Lien série sur Bluetooth standard (COM5)", "", true},
        {"COM6", "Port série", "BTHENUM\\{00001101-0000-1000-8000-00805F9B34FB}", true},
        {"COM7", "Port série", "bthenum\\dev_001122", true},
        {"COM8", "RFCOMM Serial Port", "", true},
        {"COM9", "", "", false},
    };
    for (const auto& c : cases) ports.add_port({c.device, c.description, c.hwid});

    const auto all = get_all_com_ports();
    ASSERT_EQ(all.size(), std::size(cases));
    for (std::size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(cases[i].device);
        EXPECT_EQ(all[i].port, cases[i].device);
        EXPECT_EQ(all[i].name, cases[i].description);
        EXPECT_EQ(all[i].hwid, cases[i].hwid);
        EXPECT_EQ(all[i].is_bluetooth, cases[i].bluetooth);
        EXPECT_EQ(all[i].type, cases[i].bluetooth ? "bluetooth_com" : "serial_com");
    }

    std::vector<std::string> bluetooth;
    for (const auto& entry : get_bluetooth_com_ports()) bluetooth.push_back(entry.port);
    EXPECT_EQ(bluetooth, (std::vector<std::string>{"COM5", "COM6", "COM7", "COM8"}));

    EXPECT_EQ(to_json(all[1]).dump(),
              R"j({"port":"COM5","name":"Lien série sur Bluetooth standard (COM5)","hwid":"","is_bluetooth":true,)j"
              R"j("type":"bluetooth_com"})j");
}

TEST_F(SerialFixture, ListingFailuresGiveAnEmptyListAndAnErrorLine) {
    ports.add_port({"COM3", "Port série", ""});
    {
        LogCapture log;
        ports.fail_enumeration("accès refusé");
        EXPECT_TRUE(get_all_com_ports().empty());
        EXPECT_TRUE(log.has("ERROR", "Erreur liste ports COM: accès refusé"));
    }
    {
        LogCapture log;
        ports.set_available(false);
        EXPECT_TRUE(get_all_com_ports().empty());
        EXPECT_EQ(log.count_containing("ports série absente"), 1);
    }
}

// ---- Bluetooth scan ----

TEST_F(BluetoothFixture, ScanBuildsEntriesWithAddressNameClassAndPrinterFlag) {
    stack.inquiry_result.devices = {
        {{0x00, 0x1A, 0x7D, 0xDA, 0x71, 0x13}, "MTP-II", 0x040680},     // imaging: a printer
        {{0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0x0F}, "Téléphone", 0x5A020C},  // phone
        {{0x01, 0x02, 0x03, 0x04, 0x05, 0x06}, "", 0x000600},           // imaging, no name
    };
    LogCapture log;
    const auto scan = discover_bluetooth_devices(12);

    EXPECT_EQ(stack.inquiries(), std::vector<std::chrono::seconds>{std::chrono::seconds(12)});
    ASSERT_FALSE(scan.error);
    EXPECT_EQ(to_json(scan).dump(),
              R"([{"address":"00:1A:7D:DA:71:13","name":"MTP-II","device_class":263808,"is_printer":true,)"
              R"("type":"bluetooth_device"},)"
              R"({"address":"AA:BB:CC:DD:EE:0F","name":"Téléphone","device_class":5898764,"is_printer":false,)"
              R"("type":"bluetooth_device"},)"
              R"({"address":"01:02:03:04:05:06","name":"Inconnu","device_class":1536,"is_printer":true,)"
              R"("type":"bluetooth_device"}])");
    EXPECT_TRUE(log.has("INFO", "3 appareils Bluetooth decouverts"));
}

TEST_F(BluetoothFixture, ScanWithoutBluetoothGivesTheFailureMap) {
    stack.inquiry_result.outcome = BluetoothInquiry::Outcome::unavailable;
    stack.inquiry_result.error = "aucun adaptateur Bluetooth";
    LogCapture log;
    const auto scan = discover_bluetooth_devices();

    EXPECT_EQ(stack.inquiries(), std::vector<std::chrono::seconds>{std::chrono::seconds(8)});
    ASSERT_TRUE(scan.error);
    EXPECT_TRUE(scan.devices.empty());
    const Json map = to_json(scan);
    ASSERT_TRUE(map.is_object());
    EXPECT_THAT(map["error"].get<std::string>(), HasSubstr("aucun adaptateur Bluetooth"));
    EXPECT_EQ(map["devices"], Json::array());
    EXPECT_EQ(log.count_containing("scan Bluetooth impossible"), 1);
}

TEST_F(BluetoothFixture, ScanThatBreaksOffKeepsWhatWasFound) {
    stack.inquiry_result.outcome = BluetoothInquiry::Outcome::failed;
    stack.inquiry_result.error = "recherche Bluetooth: Input/output error";
    stack.inquiry_result.devices = {{{0x00, 0x11, 0x22, 0x33, 0x44, 0x55}, "P58", 0x040680}};
    LogCapture log;
    const auto scan = discover_bluetooth_devices(3);

    EXPECT_FALSE(scan.error);
    ASSERT_EQ(scan.devices.size(), 1u);
    EXPECT_EQ(scan.devices[0].address, "00:11:22:33:44:55");
    EXPECT_TRUE(log.has("ERROR", "Erreur scan Bluetooth: recherche Bluetooth: Input/output error"));
    EXPECT_EQ(log.count_containing("decouverts"), 0);
}

// ---- RFCOMM socket ----

TEST_F(BluetoothFixture, SocketSendsTheJobToTheParsedAddressAndChannel) {
    LogCapture log;
    const Bytes job("\x1b@job\x00\xff", 7);
    EXPECT_TRUE(print_via_bluetooth_socket("aa:Bb:0C:dd:EE:01", job, 4));

    const auto sends = stack.sends();
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].address, (platform::BluetoothAddress{0xAA, 0xBB, 0x0C, 0xDD, 0xEE, 0x01}));
    EXPECT_EQ(sends[0].channel, 4);
    EXPECT_EQ(testing::hex(sends[0].data), testing::hex(job));
    EXPECT_EQ(sends[0].timeout, std::chrono::seconds(10));
    EXPECT_TRUE(log.has("INFO", "Impression BT OK vers aa:Bb:0C:dd:EE:01"));
}

TEST_F(BluetoothFixture, SocketRefusesBadAddressesAndChannelsWithoutConnecting) {
    struct Case {
        const char* address;
        int channel;
        const char* reason;
    };
    const Case cases[] = {
        {"AA:BB:CC:DD:EE", 1, "adresse Bluetooth invalide"},
        {"AA-BB-CC-DD-EE-FF", 1, "adresse Bluetooth invalide"},
        {"AA:BB:CC:DD:EE:FG", 1, "adresse Bluetooth invalide"},
        {"AA:BB:CC:DD:EE:FF:00", 1, "adresse Bluetooth invalide"},
        {"A:BB:CC:DD:EE:FFF", 1, "adresse Bluetooth invalide"},
        {"", 1, "adresse Bluetooth invalide"},
        {"AA:BB:CC:DD:EE:FF", 0, "canal RFCOMM invalide: 0"},
        {"AA:BB:CC:DD:EE:FF", 31, "canal RFCOMM invalide: 31"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        LogCapture log;
        EXPECT_FALSE(print_via_bluetooth_socket(c.address, "x", c.channel));
        EXPECT_EQ(log.count_containing(std::string("Erreur connexion Bluetooth ") + c.address + ": " + c.reason), 1);
    }
    EXPECT_TRUE(stack.sends().empty());
}

TEST_F(BluetoothFixture, SocketFailureIsFalseWithTheErrorLine) {
    stack.send_failure = "connexion: Host is down";
    LogCapture log;
    EXPECT_FALSE(print_via_bluetooth_socket("00:11:22:33:44:55", "x"));
    EXPECT_TRUE(log.has("ERROR", "Erreur connexion Bluetooth 00:11:22:33:44:55: connexion: Host is down"));
}

#ifdef __linux__
std::size_t open_descriptors() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}
#endif

// The system's own stack: on a machine without Bluetooth this is the
// no-adapter path; with an adapter, nobody answers at this address.
TEST(SystemBluetooth, SocketToAnAbsentDeviceFailsWithinItsTimeOutAndLeavesNothingOpen) {
#ifdef __linux__
    const auto before = open_descriptors();
#endif
    const auto timeout = std::chrono::seconds(3);
    const auto start = std::chrono::steady_clock::now();
    LogCapture log;
    EXPECT_FALSE(print_via_bluetooth_socket("00:11:22:33:44:55", "job", 1, timeout));
    EXPECT_LE(std::chrono::steady_clock::now() - start, timeout + std::chrono::seconds(2));
    EXPECT_EQ(log.count_containing("Erreur connexion Bluetooth 00:11:22:33:44:55: "), 1);
#ifdef __linux__
    EXPECT_EQ(open_descriptors(), before);
#endif
}

TEST(SystemBluetooth, ScanWithoutAnAdapterGivesTheFailureMap) {
    LogCapture log;
    const auto scan = discover_bluetooth_devices(3);
    if (!scan.error) GTEST_SKIP() << "this machine has a Bluetooth adapter";
    EXPECT_TRUE(scan.devices.empty());
    EXPECT_EQ(log.count_containing("scan Bluetooth impossible"), 1);
}

// ---- Test ticket ----

TEST(BluetoothTestTicket, HasTheFixedLayoutWithUpperCasedConnectionAndEncodedName) {
    std::tm when{};
    when.tm_year = 2024 - 1900;
    when.tm_mon = 2;
    when.tm_mday = 5;
    when.tm_hour = 9;
    when.tm_min = 7;
    when.tm_sec = 3;
    const Bytes expected = get_robust_init_command() + get_codepage_command("ascii") +
                           "\x1b"
                           "a\x01"
                           "\x1b"
                           "E\x01"
                           "\x1b!\x10"
                           "TEST BLUETOOTH\n"
                           "\x1b!\x00"
                           "\x1b"
                           "E\x00"
                           "\n"
                           "\x1b"
                           "a\x00"
                           "Imprimante: Caf\x82 58\n"
                           "Connexion: SOCKET\n"
                           "Date: 05/03/2024 09:07:03\n\n"
                           "\x1b"
                           "a\x01"
                           "\x1b"
                           "E\x01"
                           "*** CONNEXION BT OK ***\n"
                           "\x1b"
                           "E\x00"s +
                           get_robust_cut_command();
    EXPECT_EQ(testing::hex(build_test_ticket("Café 58", "socket", when)), testing::hex(expected));
}

TEST_F(SerialFixture, ComTestTicketGoesToThePortAt9600WithFiveSecondReadTimeOut) {
    ports.add_port({"COM7", "Lien série sur Bluetooth standard (COM7)", "BTHENUM\\x"});
    LogCapture log;
    EXPECT_TRUE(test_bluetooth_printer_com("COM7"));
    const auto writes = ports.writes();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].device, "COM7");
    EXPECT_EQ(writes[0].baudrate, 9600);
    EXPECT_EQ(writes[0].read_timeout, std::chrono::seconds(5));
    EXPECT_THAT(writes[0].data, HasSubstr("Imprimante: COM7\nConnexion: COM\n"));
    EXPECT_TRUE(log.has("INFO", "Impression OK via port COM COM7"));
}

TEST_F(SerialFixture, ComPrintFailsForAMissingPortOrWithoutSerialSupport) {
    {
        LogCapture log;
        EXPECT_FALSE(test_bluetooth_printer_com("COM3"));
        EXPECT_EQ(log.count_containing("Erreur impression port COM COM3: "), 1);
    }
    ports.add_port({"COM4", "", ""});
    ports.set_available(false);
    LogCapture log;
    EXPECT_FALSE(print_via_com_port("COM4", "x"));
    EXPECT_EQ(log.count_containing("ports série absente"), 1);
    EXPECT_TRUE(ports.writes().empty());
}

TEST_F(BluetoothFixture, SocketTestTicketGoesToTheChannelWithTenSecondTimeOut) {
    EXPECT_TRUE(test_bluetooth_printer_socket("00:11:22:33:44:55", 2));
    const auto sends = stack.sends();
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].channel, 2);
    EXPECT_EQ(sends[0].timeout, std::chrono::seconds(10));
    EXPECT_THAT(sends[0].data, HasSubstr("Imprimante: 00:11:22:33:44:55\nConnexion: SOCKET\n"));
}

}  // namespace
}  // namespace vellora
