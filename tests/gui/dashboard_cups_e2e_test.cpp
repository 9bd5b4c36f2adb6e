// The dashboard over a private cupsd whose raw queues feed a fake network
// printer: choosing a queue, making it the default, printing the test ticket.
#include <unistd.h>

#include <QTreeWidget>

#include <iomanip>
#include <sstream>

#include <gtest/gtest.h>

#include "cups/private_cupsd.h"
#include "device/diagnostics.h"
#include "fake_printer_server.h"
#include "platform/environment.h"
#include "support/temp_dir.h"
#include "utils/config.h"
#include "view_support.h"

namespace vellora::gui {
namespace {

// The local time printed on the ticket's "Date: " line.
std::tm printed_time(const std::string& job) {
    // Stays zeroed when the job has no "Date: " line.
    std::tm t{};
    const auto at = job.find("Date: ");
    if (at != std::string::npos) {
        // Skips the 6 characters of "Date: " and takes the 19 of the timestamp: "05/03/2024
        // 14:07:09" gives tm_mday 5, tm_mon 2 and tm_year 124.
        std::istringstream in(job.substr(at + 6, 19));
        in >> std::get_time(&t, "%d/%m/%Y %H:%M:%S");
    }
    return t;
}

TEST(DashboardOverCups, SetsTheDefaultQueueAndPrintsTheTestTicket) {
    if (geteuid() != 0) GTEST_SKIP() << "a private cupsd needs root to run its backends";
    testing::PrivateCupsd cupsd;
    std::unique_ptr<tools::FakePrinterServer> printer;
    do {  // width keywords ("80", "58") must not appear in the device address
        printer = std::make_unique<tools::FakePrinterServer>();
    } while (std::to_string(printer->port()).find("80") != std::string::npos ||
             std::to_string(printer->port()).find("58") != std::string::npos);
    const std::string device = "socket://127.0.0.1:" + std::to_string(printer->port());
    ASSERT_EQ(cupsd.add_raw_queue("Bar", device, "Thermal Bar"), 0);
    ASSERT_EQ(cupsd.add_raw_queue("Comptoir", device, "Thermal Comptoir"), 0);
    for (const auto& [name, value] : cupsd.client_environment()) platform::set_environment_variable(name, value);

    testing::test_application();
    config() = default_config();
    testing::DialogLog dialogs;
    gui::ModernApp app(testing::test_hooks(dialogs));  // the real print_test
    app.show();
    testing::click(app.menu_buttons.at(PageId::printers));
    QCoreApplication::processEvents();

    // Choose the queue by its name in the table.
    QTreeWidget* tree = app.page_container->findChild<QTreeWidget*>("printer_tree");
    ASSERT_NE(tree, nullptr);
    QTreeWidgetItem* row = nullptr;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        if (tree->topLevelItem(i)->text(0) == "Comptoir") row = tree->topLevelItem(i);
    }
    ASSERT_NE(row, nullptr) << "queues: " << tree->topLevelItemCount();
    const int id = row->text(5).toInt();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(row).center());
    ASSERT_EQ(app.selected_printer_id, id);

    testing::click(testing::find_button(app, "Définir par défaut"));
    ASSERT_FALSE(dialogs.dialogs.empty());
    EXPECT_EQ(dialogs.dialogs.back().title, "Imprimante par défaut");
    const Json saved = Json::parse(testing::read_file(settings_paths().config_file));
    EXPECT_EQ(saved["default_printer_id"], id);
    EXPECT_EQ(saved["default_printer_name"], "Comptoir");
    EXPECT_EQ(saved["default_printer_width"], "58mm");

    dialogs.dialogs.clear();
    testing::click(testing::find_button(app, "Tester ASCII"));
    ASSERT_TRUE(testing::wait_until([&] { return !dialogs.dialogs.empty(); }, std::chrono::seconds(60)));
    EXPECT_EQ(dialogs.dialogs[0].title, "Test ASCII réussi") << dialogs.dialogs[0].text;
    ASSERT_TRUE(printer->wait_for_jobs(1, std::chrono::seconds(30))) << cupsd.error_log();
    const std::string job = printer->jobs()[0];
    EXPECT_EQ(job, compose_test_ticket("Comptoir", printed_time(job)));
}

}  // namespace
}  // namespace vellora::gui
