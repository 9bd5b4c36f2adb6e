#include "device/print_transports.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "fake_printer_server.h"
#include "loopback_port.h"
#include "printer_io_fixture.h"

namespace vellora {
namespace {

using testing::PrinterIoTest;
using tools::FakePrinterServer;

const Bytes JOB("\x1b\x40Ticket\x00\xff\n", 11);

TEST_F(PrinterIoTest, PrintRawSendsOneNamedRawDocument) {
    spooler.add_printer({"Caisse", "", "USB001", "", {}});
    ASSERT_TRUE(print_raw("Caisse", JOB));
    const auto jobs = spooler.jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].printer_name, "Caisse");
    EXPECT_EQ(jobs[0].document_name, "Impression Orvanta");
    EXPECT_EQ(jobs[0].data, JOB);
    EXPECT_TRUE(log.has("INFO", "Impression reussie (spouleur) sur Caisse"));
}

TEST_F(PrinterIoTest, PrintRawReportsSpoolerFailures) {
    spooler.add_printer({"Bloquee", "", "USB001", "", {}, false, false, true});
    EXPECT_FALSE(print_raw("Inconnue", JOB));
    EXPECT_TRUE(log.has(
        "ERROR", "Erreur impression spouleur Inconnue: OpenPrinter (1801, 'Le nom de l'imprimante n'est pas valide')"));
    EXPECT_FALSE(print_raw("Bloquee", JOB));
    EXPECT_EQ(log.count_containing("Erreur impression spouleur Bloquee: StartDocPrinter"), 1);
    EXPECT_TRUE(spooler.jobs().empty());
}

TEST_F(PrinterIoTest, PrintRawComWritesTheWholeJobAt8N1) {
    serial.add_port({"COM3", "Bluetooth", ""});
    ASSERT_TRUE(print_raw_com("COM3", JOB));
    ASSERT_TRUE(print_raw_com("COM3", JOB, 19200));
    const auto writes = serial.writes();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].data, JOB);
    EXPECT_EQ(writes[0].baudrate, 9600);
    EXPECT_EQ(writes[0].read_timeout, std::chrono::seconds(5));
    EXPECT_EQ(writes[1].baudrate, 19200);
    EXPECT_TRUE(log.has("INFO", "Impression reussie (COM) sur COM3"));
}

TEST_F(PrinterIoTest, PrintRawComFailuresReturnFalse) {
    serial.add_port({"COM3", "Bluetooth", ""});
    serial.fail_device("COM3");
    EXPECT_FALSE(print_raw_com("COM3", JOB));
    EXPECT_EQ(log.count_containing("Erreur impression COM COM3: ouverture de COM3"), 1);

    serial.set_available(false);
    EXPECT_FALSE(print_raw_com("COM3", JOB));
    EXPECT_EQ(log.count_containing("Bibliothèque des ports série absente"), 1);
    EXPECT_TRUE(serial.writes().empty());
}

TEST_F(PrinterIoTest, PrintViaNetworkDeliversTheExactBytesAndCloses) {
    FakePrinterServer printer;
    const Bytes big(200000, '\x1b');  // more than one socket buffer
    ASSERT_TRUE(print_via_network("127.0.0.1", JOB, printer.port()));
    ASSERT_TRUE(print_via_network("localhost", big, printer.port()));
    // A job only counts once the connection ended, so these prove the close.
    ASSERT_TRUE(printer.wait_for_jobs(2, std::chrono::seconds(5)));
    EXPECT_EQ(printer.jobs()[0], JOB);
    EXPECT_EQ(printer.jobs()[1], big);
    EXPECT_TRUE(log.has("INFO", "Impression reussie (reseau TCP) sur 127.0.0.1:" + std::to_string(printer.port())));
}

// Only loopback: an unresolvable name would send a DNS query off the machine.
TEST_F(PrinterIoTest, PrintViaNetworkFailuresReturnFalse) {
    const tools::ReservedLoopbackPort refusing;
    const int port = refusing.port();
    EXPECT_FALSE(print_via_network("127.0.0.1", JOB, port));
    EXPECT_EQ(log.count_containing("Erreur impression reseau 127.0.0.1:" + std::to_string(port) + ": connexion:"), 1);

    EXPECT_FALSE(print_via_network("127.0.0.1", JOB, 70000));
    EXPECT_TRUE(log.has("ERROR", "Erreur impression reseau 127.0.0.1:70000: port TCP invalide"));
}

// A listener that never accepts, its backlog full: a further connection gets no answer.
TEST_F(PrinterIoTest, PrintViaNetworkGivesUpWhenNothingAnswers) {
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    socklen_t size = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
    std::vector<int> fillers;
    for (int i = 0; i < 3; ++i) {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        fillers.push_back(fd);
    }
    const int port = ntohs(address.sin_port);

    EXPECT_FALSE(print_via_network("127.0.0.1", JOB, port, std::chrono::milliseconds(300)));
    EXPECT_EQ(log.count_containing("Erreur impression reseau 127.0.0.1:" + std::to_string(port) +
                                   ": connexion: " + std::system_category().message(ETIMEDOUT)),
              1)
        << ::testing::PrintToString(log.lines());
    for (int fd : fillers) ::close(fd);
    ::close(listener);
}

TEST_F(PrinterIoTest, PrintSmartRoutesSpoolerTypesByName) {
    spooler.add_printer({"Caisse", "", "COM4", "", {}});
    PrinterRecord untyped;
    untyped.name = "Caisse";
    PrinterRecord bluetooth_spooler = untyped;
    bluetooth_spooler.connection_type = "bluetooth_spooler";
    bluetooth_spooler.com_port = "COM4";
    PrinterRecord odd = untyped;
    odd.connection_type = "parallel";

    for (const auto& record : {untyped, bluetooth_spooler, odd}) EXPECT_TRUE(print_smart(record, JOB));

    EXPECT_EQ(spooler.jobs().size(), 3u);
    EXPECT_TRUE(serial.writes().empty());
    EXPECT_TRUE(log.has("INFO", "Routage impression → spouleur Windows (usb): Caisse"));
    EXPECT_TRUE(log.has("INFO", "Routage impression → spouleur Windows (bluetooth_spooler): Caisse"));
    EXPECT_TRUE(log.has("INFO", "Routage impression → spouleur Windows (parallel): Caisse"));
}

TEST_F(PrinterIoTest, PrintSmartRoutesBluetoothComToTheComPort) {
    serial.add_port({"COM5", "Bluetooth", ""});
    serial.add_port({"COM6", "Bluetooth", ""});
    PrinterRecord record;
    record.name = "Mobile";
    record.connection_type = "bluetooth_com";
    record.port = "COM6";
    record.com_port = "COM5";
    ASSERT_TRUE(print_smart(record, JOB));
    record.com_port = "";
    ASSERT_TRUE(print_smart(record, JOB));

    const auto writes = serial.writes();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].device, "COM5");
    EXPECT_EQ(writes[1].device, "COM6");
    EXPECT_EQ(writes[1].baudrate, 9600);
    EXPECT_TRUE(log.has("INFO", "Routage impression → Bluetooth COM COM6"));
}

TEST_F(PrinterIoTest, PrintSmartRoutesNetworkRecordsByAddress) {
    FakePrinterServer printer;
    spooler.add_printer({"Salle", "EPSON TM-T20II v1.2", "USB001", "EPSON", {}});
    PrinterRecord record;
    record.connection_type = "network";

    EXPECT_FALSE(print_smart(record, JOB));
    EXPECT_TRUE(log.has("ERROR", "connection_type=network mais pas d'IP configuree dans printer_info"));

    // Without an address, a named record is the spooler printer of that name.
    record.name = "Salle";
    ASSERT_TRUE(print_smart(record, JOB));
    ASSERT_EQ(spooler.jobs().size(), 1u);
    EXPECT_EQ(spooler.jobs()[0].printer_name, "Salle");
    EXPECT_TRUE(log.has("INFO", "Routage impression → spouleur Windows (network): Salle"));

    record.ip = "";
    record.network_ip = "127.0.0.1";
    record.tcp_port = printer.port();
    ASSERT_TRUE(print_smart(record, JOB));
    ASSERT_TRUE(printer.wait_for_jobs(1, std::chrono::seconds(5)));
    EXPECT_EQ(printer.jobs()[0], JOB);
    EXPECT_TRUE(log.has("INFO", "Routage impression → réseau TCP 127.0.0.1:" + std::to_string(printer.port())));
    EXPECT_EQ(spooler.jobs().size(), 1u);
}

}  // namespace
}  // namespace vellora
