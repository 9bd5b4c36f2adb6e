// The queue's sender over the transports, against the in-memory spooler,
// serial ports and Bluetooth stack and a fake network printer on loopback.
#include "device/queued_send.h"

#include <gtest/gtest.h>

#include <functional>

#include "device/bluetooth_address.h"
#include "device/bluetooth_utils.h"
#include "device/print_transports.h"
#include "fake_printer_server.h"
#include "platform/fake/bluetooth_fake.h"
#include "printer_io_fixture.h"
#include "utils/config.h"

namespace vellora {
namespace {

using queue::SendResult;
using testing::PrinterIoTest;
using tools::FakePrinterServer;

std::string stored(const PrintTarget& target) { return to_json(target).dump(); }

class QueuedSendTest : public PrinterIoTest {
protected:
    FakePrinterServer network_printer;
    platform::FakeBluetoothStack bluetooth;

private:
    platform::ScopedBluetoothStackOverride bluetooth_override_{bluetooth};
};

// Each way /print, /network/print and /bluetooth/print send a job at once,
// and the same job queued for the target they give the queue: the same
// device gets the same bytes with the same settings, and the log says the same.
TEST_F(QueuedSendTest, ReachesTheDeviceTheDirectPathReaches) {
    (void)config();  // its first use logs that the settings are loaded
    const Bytes job("\x1b@Bonjour\n\x1dV\x00", 12);
    spooler.add_printer({"Caisse", "", "USB001", "", {}});
    serial.add_port({"COM5", "Bluetooth", ""});
    serial.add_port({"COM9", "Bluetooth", ""});
    PrinterRecord untyped;
    untyped.name = "Caisse";
    PrinterRecord bluetooth_com;
    bluetooth_com.name = "Mobile";
    bluetooth_com.connection_type = "bluetooth_com";
    bluetooth_com.com_port = "COM5";
    PrinterRecord network;
    network.name = "Salle";
    network.connection_type = "network";
    network.ip = "127.0.0.1";
    network.tcp_port = network_printer.port();
    const int port = network_printer.port();

    const auto last_spooled = [&] { return spooler.jobs().back().printer_name + " " + spooler.jobs().back().data; };
    const auto last_written = [&] {
        const auto write = serial.writes().back();
        return write.device + " " + std::to_string(write.baudrate) + " " + std::to_string(write.read_timeout.count()) +
               " " + write.data;
    };
    std::size_t received = 0;
    const auto last_received = [&] {
        EXPECT_TRUE(network_printer.wait_for_jobs(++received, std::chrono::seconds(5)));
        return network_printer.jobs().back();
    };
    const auto last_paired = [&] {
        const auto send = bluetooth.sends().back();
        return format_bluetooth_address(send.address) + " " + std::to_string(send.channel) + " " +
               std::to_string(send.timeout.count()) + " " + send.data;
    };
    struct Case {
        const char* what;
        std::function<bool(DeliveryOutcome*)> direct;
        PrintTarget queued;
        std::function<std::string()> last_delivery;
    };
    const Case cases[] = {
        {"listed spooler printer", [&](DeliveryOutcome* d) { return print_smart(untyped, job, d); },
         *print_target_of(untyped), last_spooled},
        {"listed Bluetooth COM port", [&](DeliveryOutcome* d) { return print_smart(bluetooth_com, job, d); },
         *print_target_of(bluetooth_com), last_written},
        {"listed network printer", [&](DeliveryOutcome* d) { return print_smart(network, job, d); },
         *print_target_of(network), last_received},
        {"network route",
         [&](DeliveryOutcome* d) { return print_via_network("127.0.0.1", job, port, std::chrono::seconds(10), d); },
         tcp_target("127.0.0.1", port), last_received},
        {"Bluetooth route, COM",
         [&](DeliveryOutcome* d) { return print_via_com_port("COM9", job, 19200, std::chrono::seconds(5), d); },
         serial_target("COM9", 19200), last_written},
        {"Bluetooth route, socket",
         [&](DeliveryOutcome* d) {
             return print_via_bluetooth_socket("AA:BB:CC:DD:EE:FF", job, 3, std::chrono::seconds(10), d);
         },
         rfcomm_target("AA:BB:CC:DD:EE:FF", 3), last_paired},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t before = log.lines().size();
        DeliveryOutcome delivery;
        ASSERT_TRUE(c.direct(&delivery));
        const std::string direct = c.last_delivery();
        const std::size_t between = log.lines().size();
        EXPECT_EQ(send_queued_job(job, stored(c.queued)).result, SendResult::printed);
        EXPECT_EQ(c.last_delivery(), direct);
        const auto lines = log.lines();
        EXPECT_EQ(std::vector(lines.begin() + before, lines.begin() + between),
                  std::vector(lines.begin() + between, lines.end()));
    }
}

// No record gives an RFCOMM target yet, but one that is listed must still
// leave by RFCOMM, never by the spooler under its name.
TEST_F(QueuedSendTest, ListedRfcommTargetLeavesByRfcomm) {
    spooler.add_printer({"Poche", "", "USB001", "", {}});
    PrintTarget target = rfcomm_target("AA:BB:CC:DD:EE:FF", 1);
    target.name = "Poche";
    target.connection_type = "bluetooth_socket";
    EXPECT_EQ(send_queued_job("Bonjour", stored(target)).result, SendResult::printed);
    ASSERT_EQ(bluetooth.sends().size(), 1u);
    EXPECT_EQ(bluetooth.sends()[0].data, "Bonjour");
    EXPECT_TRUE(spooler.jobs().empty());
    EXPECT_TRUE(log.has("INFO", "Routage impression → Bluetooth RFCOMM AA:BB:CC:DD:EE:FF"));
}

TEST_F(QueuedSendTest, SendsOverTheNetworkAndSaysWhetherToTryAgain) {
    FakePrinterServer& printer = network_printer;
    const std::string job("\x1b@Bonjour\n\x1dV\x00", 12);

    PrinterRecord listed;
    listed.name = "Salle";
    listed.connection_type = "network";
    listed.ip = "127.0.0.1";
    listed.tcp_port = printer.port();
    EXPECT_EQ(send_queued_job(job, stored(*print_target_of(listed))).result, SendResult::printed);
    EXPECT_EQ(send_queued_job(job, stored(tcp_target("127.0.0.1", printer.port()))).result, SendResult::printed);
    ASSERT_TRUE(printer.wait_for_jobs(2, std::chrono::seconds(5)));
    // Each job is followed on its connection by the four status requests that confirm it.
    const std::string confirmed = job + "\x10\x04\x01\x10\x04\x02\x10\x04\x03\x10\x04\x04";
    EXPECT_EQ(printer.jobs(), (std::vector<std::string>{confirmed, confirmed}));

    const int closed = tools::unused_loopback_port();
    const auto refused = send_queued_job(job, stored(tcp_target("127.0.0.1", closed)));
    EXPECT_EQ(refused.result, SendResult::retry);
    EXPECT_EQ(refused.reason, "Echec impression TCP vers 127.0.0.1:" + std::to_string(closed));

    // A printer that took the job but reports it cannot print it gets it again later.
    printer.set_state(tools::ScriptedState::paper_out);
    const auto paper_out = send_queued_job(job, stored(tcp_target("127.0.0.1", printer.port())));
    EXPECT_EQ(paper_out.result, SendResult::retry);
    EXPECT_NE(paper_out.reason.find("papier épuisé"), std::string::npos) << paper_out.reason;
    // One that says nothing is taken at its word: sending again could print twice.
    printer.set_state(tools::ScriptedState::silent);
    EXPECT_EQ(send_queued_job(job, stored(tcp_target("127.0.0.1", printer.port()))).result, SendResult::printed);

    for (const char* unreadable : {"pas du JSON", R"({"kind": "fax"})", R"({"kind": "network"})"}) {
        EXPECT_EQ(send_queued_job(job, unreadable).result, SendResult::failed) << unreadable;
    }
}

}  // namespace
}  // namespace vellora
