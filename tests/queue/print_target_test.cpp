// The stored targets and the sender over the printer functions, against a
// fake network printer on loopback.
#include <gtest/gtest.h>

#include "fake_printer_server.h"
#include "queue/print_target.h"

namespace vellora::queue {
namespace {

TEST(PrintTarget, OneKeyPerPhysicalDevice) {
    PrinterRecord listed;
    listed.name = "Salle";
    listed.connection_type = "network";
    listed.network_ip = "127.0.0.1";
    EXPECT_EQ(printer_record_target(listed).key, network_target("127.0.0.1", 9100).key);
    listed.connection_type = "bluetooth_com";
    listed.port = "COM7";
    EXPECT_EQ(printer_record_target(listed).key, bluetooth_com_target("COM7", 9600).key);
    listed.connection_type.reset();
    EXPECT_EQ(printer_record_target(listed).key, "spooler:Salle");
    EXPECT_NE(bluetooth_socket_target("AA:BB:CC:DD:EE:FF", 1).key, bluetooth_socket_target("AA:BB:CC:DD:EE:FF", 2).key);
}

TEST(PrintTarget, SendsOverTheNetworkAndSaysWhetherToTryAgain) {
    tools::FakePrinterServer printer;
    const std::string job("\x1b@Bonjour\n\x1dV\x00", 12);

    PrinterRecord listed;
    listed.name = "Salle";
    listed.connection_type = "network";
    listed.ip = "127.0.0.1";
    listed.tcp_port = printer.port();
    EXPECT_EQ(send_with_printer_functions(job, printer_record_target(listed).description).result, SendResult::printed);
    EXPECT_EQ(send_with_printer_functions(job, network_target("127.0.0.1", printer.port()).description).result,
              SendResult::printed);
    ASSERT_TRUE(printer.wait_for_jobs(2, std::chrono::seconds(5)));
    // Each job is followed on its connection by the four status requests that confirm it.
    const std::string confirmed = job + "\x10\x04\x01\x10\x04\x02\x10\x04\x03\x10\x04\x04";
    EXPECT_EQ(printer.jobs(), (std::vector<std::string>{confirmed, confirmed}));

    const int closed = tools::unused_loopback_port();
    const auto refused = send_with_printer_functions(job, network_target("127.0.0.1", closed).description);
    EXPECT_EQ(refused.result, SendResult::retry);
    EXPECT_EQ(refused.reason, "Echec impression TCP vers 127.0.0.1:" + std::to_string(closed));

    // A printer that took the job but reports it cannot print it gets it again later.
    printer.set_state(tools::ScriptedState::paper_out);
    const auto paper_out = send_with_printer_functions(job, network_target("127.0.0.1", printer.port()).description);
    EXPECT_EQ(paper_out.result, SendResult::retry);
    EXPECT_NE(paper_out.reason.find("papier épuisé"), std::string::npos) << paper_out.reason;
    // One that says nothing is taken at its word: sending again could print twice.
    printer.set_state(tools::ScriptedState::silent);
    EXPECT_EQ(send_with_printer_functions(job, network_target("127.0.0.1", printer.port()).description).result,
              SendResult::printed);

    for (const char* unreadable : {"pas du JSON", R"({"kind": "fax"})", R"({"kind": "network"})"}) {
        EXPECT_EQ(send_with_printer_functions(job, unreadable).result, SendResult::failed) << unreadable;
    }
}

}  // namespace
}  // namespace vellora::queue
