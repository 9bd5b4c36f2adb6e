// The one print target: chosen from a printer of the list or from a device
// the request names, kept with a queued job and read back.
#include "device/print_target.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>

#include "device/transport_table.h"

namespace vellora {

// Failures show the target as it is stored.
void PrintTo(const PrintTarget& target, std::ostream* out) { *out << to_json(target).dump(); }

namespace {

using std::chrono::seconds;

PrinterRecord record(std::string name, std::optional<std::string> connection_type) {
    PrinterRecord r;
    r.name = std::move(name);
    r.connection_type = std::move(connection_type);
    return r;
}

// Every way a job names its device, on every transport: the target the
// direct path sends to is the one a queued job reads back, from the form
// stored today and from the one earlier versions stored.
TEST(PrintTarget, DirectAndQueuedPathsGiveTheSameTargetAndKey) {
    PrinterRecord untyped = record("Caisse", std::nullopt);
    untyped.port = "USB001";
    PrinterRecord spooled_bluetooth = record("Caisse", "bluetooth_spooler");
    spooled_bluetooth.com_port = "COM4";
    PrinterRecord bluetooth_com = record("Mobile", "bluetooth_com");
    bluetooth_com.port = "COM6";
    bluetooth_com.com_port = "COM5";
    PrinterRecord bluetooth_com_by_port = bluetooth_com;
    bluetooth_com_by_port.com_port = "";
    PrinterRecord network = record("Salle", "network");
    network.ip = "";
    network.network_ip = "127.0.0.1";
    network.tcp_port = 9101;
    const PrinterRecord network_without_address = record("Salle", "network");

    struct Case {
        const char* what;
        PrintTarget direct;
        PrintTarget expected;
        std::string key;
        const char* earlier_form;  // null where no earlier version queued it
    };
    const Case cases[] = {
        {"untyped record",
         *print_target_of(untyped),
         {TransportKind::spooler, "Caisse", 0, 9600, seconds(10), "Caisse", "usb"},
         "spooler:Caisse",
         R"({"kind":"printer","name":"Caisse","port":"USB001","width":"58mm"})"},
        {"bluetooth_spooler record",
         *print_target_of(spooled_bluetooth),
         {TransportKind::spooler, "Caisse", 0, 9600, seconds(10), "Caisse", "bluetooth_spooler"},
         "spooler:Caisse",
         R"({"kind":"printer","name":"Caisse","port":"","width":"58mm","connection_type":"bluetooth_spooler",)"
         R"("com_port":"COM4"})"},
        {"bluetooth_com record",
         *print_target_of(bluetooth_com),
         {TransportKind::serial, "COM5", 0, 9600, seconds(5), "Mobile", "bluetooth_com"},
         "com:COM5",
         R"({"kind":"printer","name":"Mobile","port":"COM6","width":"58mm","connection_type":"bluetooth_com",)"
         R"("com_port":"COM5"})"},
        {"bluetooth_com record without com_port",
         *print_target_of(bluetooth_com_by_port),
         {TransportKind::serial, "COM6", 0, 9600, seconds(5), "Mobile", "bluetooth_com"},
         "com:COM6",
         R"({"kind":"printer","name":"Mobile","port":"COM6","width":"58mm","connection_type":"bluetooth_com",)"
         R"("com_port":""})"},
        {"network record",
         *print_target_of(network),
         {TransportKind::tcp, "127.0.0.1", 9101, 9600, seconds(10), "Salle", "network"},
         "tcp:127.0.0.1:9101",
         R"({"kind":"printer","name":"Salle","port":"","width":"58mm","connection_type":"network","ip":"",)"
         R"("network_ip":"127.0.0.1","tcp_port":9101})"},
        {"network record without address",
         *print_target_of(network_without_address),
         {TransportKind::spooler, "Salle", 0, 9600, seconds(10), "Salle", "network"},
         "spooler:Salle",
         R"({"kind":"printer","name":"Salle","port":"","width":"58mm","connection_type":"network"})"},
        {"network route",
         tcp_target("127.0.0.1", 9100),
         {TransportKind::tcp, "127.0.0.1", 9100, 9600, seconds(10), "127.0.0.1:9100", ""},
         "tcp:127.0.0.1:9100",
         R"({"kind":"network","ip":"127.0.0.1","port":9100})"},
        {"Bluetooth route, COM",
         serial_target("COM9", 19200),
         {TransportKind::serial, "COM9", 0, 19200, seconds(5), "COM9", ""},
         "com:COM9",
         R"({"kind":"bluetooth_com","port":"COM9","baudrate":19200})"},
        {"Bluetooth route, socket",
         rfcomm_target("AA:BB:CC:DD:EE:FF", 2),
         {TransportKind::rfcomm, "AA:BB:CC:DD:EE:FF", 2, 9600, seconds(10), "AA:BB:CC:DD:EE:FF", ""},
         "rfcomm:AA:BB:CC:DD:EE:FF:2",
         R"({"kind":"bluetooth_socket","address":"AA:BB:CC:DD:EE:FF","rfcomm_port":2})"},
        {"spooler printer by name",
         spooler_target("Cave"),
         {TransportKind::spooler, "Cave", 0, 9600, seconds(10), "Cave", ""},
         "spooler:Cave",
         nullptr},
    };
    std::set<TransportKind> covered;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        covered.insert(c.direct.kind);
        EXPECT_EQ(c.direct, c.expected);
        EXPECT_EQ(target_key(c.direct), c.key);
        const PrintTarget queued = print_target_from_json(Json::parse(to_json(c.direct).dump()));
        EXPECT_EQ(queued, c.direct);
        EXPECT_EQ(target_key(queued), c.key);
        if (c.earlier_form) {
            const PrintTarget earlier = print_target_from_json(Json::parse(c.earlier_form));
            EXPECT_EQ(earlier, c.direct);
            EXPECT_EQ(target_key(earlier), c.key);
        }
    }
    EXPECT_EQ(covered.size(), transports().size()) << "a transport has no case here";
}

TEST(PrintTarget, OneKeyPerPhysicalDevice) {
    PrinterRecord listed = record("Salle", "network");
    listed.network_ip = "127.0.0.1";
    EXPECT_EQ(target_key(*print_target_of(listed)), target_key(tcp_target("127.0.0.1", 9100)));
    listed.connection_type = "bluetooth_com";
    listed.port = "COM7";
    EXPECT_EQ(target_key(*print_target_of(listed)), target_key(serial_target("COM7", 9600)));
    listed.connection_type.reset();
    EXPECT_EQ(target_key(*print_target_of(listed)), "spooler:Salle");
    EXPECT_NE(target_key(rfcomm_target("AA:BB:CC:DD:EE:FF", 1)), target_key(rfcomm_target("AA:BB:CC:DD:EE:FF", 2)));

    // A record that names no way at all has no target.
    EXPECT_FALSE(print_target_of(record("", "network")));
}

TEST(PrintTarget, StoredTargetsThatCannotBeReadThrow) {
    EXPECT_THROW(print_target_from_json(Json::parse(R"({"kind": "fax"})")), UnknownTransport);
    for (const char* unreadable : {R"({"kind": "network"})", R"({"kind": "tcp", "address": "127.0.0.1"})",
                                   R"({"kind": "printer", "name": "", "connection_type": "network"})",
                                   R"({"address": "127.0.0.1"})", R"({"kind": 4})"}) {
        EXPECT_ANY_THROW(print_target_from_json(Json::parse(unreadable))) << unreadable;
    }
}

// The kinds earlier versions stored are read by their own rules: a row
// that took one of their names would read those jobs wrongly.
TEST(TransportTable, OneRowPerKindUnderItsOwnName) {
    std::set<std::string_view> names;
    for (const auto& transport : transports()) {
        EXPECT_EQ(transport_named(transport.name), &transport);
        EXPECT_TRUE(names.insert(transport.name).second) << transport.name;
        for (const char* earlier : {"printer", "network", "bluetooth_com", "bluetooth_socket"}) {
            EXPECT_NE(transport.name, earlier);
        }
    }
    EXPECT_EQ(transport_named("fax"), nullptr);
}

}  // namespace
}  // namespace vellora
