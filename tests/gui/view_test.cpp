// The dashboard window on the offscreen platform: pages, sizes, dialogs, the
// test-ticket progress window, and screenshots of each page.
#include <QColor>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTimer>
#include <QTreeWidget>

#include <future>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "gui/model/printers_model.h"
#include "gui/model/queue_model.h"
#include "gui/widgets/elided_label.h"
#include "platform/environment.h"
#include "platform/fake/spooler_fake.h"
#include "platform/service_host.h"
#include "queue/dispatcher.h"
#include "support/temp_dir.h"
#include "utils/config.h"
#include "utils/paths.h"
#include "view_support.h"

namespace vellora::gui {
namespace {

using Kind = Dialog::Kind;
using testing::click;
using testing::find_button;

// The widgets of the page on show, by their names; null when that page is not on show.
template <class Widget>
Widget* on_page(ModernApp& app, const char* name) {
    return app.page_container->findChild<Widget*>(QString::fromUtf8(name));
}
QTreeWidget* printer_tree(ModernApp& app) { return on_page<QTreeWidget>(app, "printer_tree"); }
QLabel* spooler_message(ModernApp& app) { return on_page<QLabel>(app, "spooler_message"); }
QTreeWidget* queue_tree(ModernApp& app) { return on_page<QTreeWidget>(app, "queue_tree"); }
QLabel* queue_message(ModernApp& app) { return on_page<QLabel>(app, "queue_message"); }
QLineEdit* port_field(ModernApp& app) { return on_page<QLineEdit>(app, "port_field"); }
QLineEdit* url_field(ModernApp& app) { return on_page<QLineEdit>(app, "url_field"); }
QComboBox* encoding_list(ModernApp& app) { return on_page<QComboBox>(app, "encoding_list"); }
QPlainTextEdit* log_text(ModernApp& app) { return on_page<QPlainTextEdit>(app, "log_text"); }

class DashboardWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come first, as no widget may be created before the application object.
        testing::test_application();
        // Bar is the system's default printer, and out of paper.
        platform::SpoolerQueueState paper_out;
        paper_out.known = paper_out.paper_out = true;
        platform::SpoolerQueueState ready;
        ready.known = true;
        spooler.add_printer({"Bar", "Thermal Bar", "USB001", "POS58 Printer", {}, false, false, false, paper_out});
        spooler.add_printer({"Caisse_TM-T88", "Caisse", "USB002", "EPSON TM-T88V", {}, false, false, false, ready});
        spooler.set_default_printer("Bar");
        // No settings file: defaults, and no load failure left by an earlier test.
        std::error_code ec;
        // With an error code the call does not throw, and a file that is not there is no error
        // either.
        std::filesystem::remove_all(settings_paths().config_file, ec);
        remove_jobs();
        load_config();
        // Set after load_config(), which fills the same map; the other way round the load would
        // have the last word.
        config() = default_config();
    }
    static void remove_jobs() {
        // SQLite may keep recent writes in the -wal file and its index in -shm. Removing the
        // database alone could leave them behind for the next file of the same name.
        for (const char* suffix : {"", "-wal", "-shm"}) {
            std::error_code ec;
            std::filesystem::remove(jobs_database(settings_paths().data_dir).string() + suffix, ec);
        }
    }
    // What the service would have stored: a job waiting for the bar, one for
    // the kitchen that failed, one being sent; by printer name.
    static std::map<std::string, std::string> store_jobs() {
        // This store closes when the function returns, so the window later opens the file without
        // it.
        queue::JobStore service(jobs_database(settings_paths().data_dir), queue::system_now_ms());
        std::map<std::string, std::string> ids;
        for (const char* name : {"Caisse_TM-T88", "Cuisine", "Bar"}) {
            queue::NewJob job;
            job.bytes = std::string("ticket ") + name;
            job.target = job.target_key = job.printer = name;
            ids[name] = service.add(job, queue::system_now_ms()).job->job_id;
        }
        // The failed job goes through sending first, the same path as a real attempt.
        service.begin_sending(ids["Cuisine"], queue::system_now_ms());
        service.mark_failed(ids["Cuisine"], "Imprimante 192.168.1.60:9100 injoignable: connexion refusée",
                            queue::system_now_ms());
        // Left in sending, so the page has one job that can be neither retried nor cancelled.
        service.begin_sending(ids["Caisse_TM-T88"], queue::system_now_ms());
        return ids;
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(settings_paths().config_file, ec);
        remove_jobs();
        // Loading once the file is gone also clears the state that a broken settings file leaves
        // behind.
        load_config();
    }

    std::unique_ptr<ModernApp> open(std::function<bool(const std::string&)> print = {}) {
        auto app = std::make_unique<ModernApp>(testing::test_hooks(dialogs, std::move(print)));
        app->show();
        QCoreApplication::processEvents();
        return app;
    }
    void go(ModernApp& app, PageId page) {
        click(app.menu_buttons.at(page));
        QCoreApplication::processEvents();  // lay the new page out
    }

    // Rows of the printer table as shown (five columns) plus the hidden id;
    // the state column apart (states()).
    static std::vector<std::vector<std::string>> rows(QTreeWidget* tree) {
        std::vector<std::vector<std::string>> out;
        for (int r = 0; r < tree->topLevelItemCount(); ++r) {
            std::vector<std::string> row;
            for (int c = 0; c <= 5; ++c) row.push_back(tree->topLevelItem(r)->text(c).toStdString());
            out.push_back(row);
        }
        return out;
    }
    // The "État" column, once every printer has answered (no cell says it is still being read).
    static std::vector<std::string> states(ModernApp& app) {
        QTreeWidget* tree = printer_tree(app);
        const QString reading = QString::fromStdString(printer_state_cell(std::nullopt).text);
        EXPECT_TRUE(testing::wait_until([&] {
            for (int r = 0; r < tree->topLevelItemCount(); ++r) {
                if (tree->topLevelItem(r)->text(6) == reading) return false;
            }
            return true;
        }));
        std::vector<std::string> out;
        for (int r = 0; r < tree->topLevelItemCount(); ++r) out.push_back(tree->topLevelItem(r)->text(6).toStdString());
        return out;
    }
    static void select_row(QTreeWidget* tree, int row) {
        QTreeWidgetItem* item = tree->topLevelItem(row);
        ASSERT_FALSE(tree->visualItemRect(item).isEmpty());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
    }
    // Every page at the minimum size, the usual one and a large one; `check`
    // gets "page_WxH" and the size.
    void each_page_at_each_size(ModernApp& app, const std::function<void(const std::string&, QSize)>& check) {
        for (QSize size : {QSize(900, 600), QSize(1000, 650), QSize(1280, 800)}) {
            app.resize(size);
            for (const PageEntry& entry : page_table()) {
                go(app, entry.id);
                if (printer_tree(app)) states(app);  // checked and drawn with their answers
                QCoreApplication::processEvents();
                check(
                    std::string(entry.name) + "_" + std::to_string(size.width()) + "x" + std::to_string(size.height()),
                    size);
            }
        }
    }
    static Json saved_settings() { return Json::parse(testing::read_file(settings_paths().config_file)); }

    // The order of these two members matters. The override refers to the spooler, so it is built
    // after it and destroyed before it.
    platform::FakeSpooler spooler;
    platform::ScopedSpoolerOverride spooler_override{spooler};
    testing::DialogLog dialogs;
};

TEST_F(DashboardWindow, OpensOnTheDashboardWithTheGreetingAndTheMenu) {
    auto app = open();
    EXPECT_EQ(app->windowTitle(), "Vellora Dashboard - ASCII Universel");
    EXPECT_EQ(app->size(), QSize(1000, 650));
    EXPECT_EQ(app->greeting_label->text(), "Hey Caisse,");
    EXPECT_EQ(app->current_page, PageId::dashboard);
    EXPECT_EQ(app->printers.size(), 2u);
    const std::vector<std::string> labels = {"Tableau de bord", "Imprimantes", "Paramètres", "Journaux",
                                             "File d'attente"};
    for (std::size_t i = 0; i < labels.size(); ++i) {
        EXPECT_EQ(app->menu_buttons.at(page_table()[i].id)->text().toStdString(), labels[i]);
    }
    // The four stat cards, fixed 200 x 120, their values from the settings and the list.
    std::vector<QString> card_texts;
    for (auto* frame : app->page_container->findChildren<QFrame*>()) {
        if (frame->property("role") == role::CARD_FRAME && frame->size() == QSize(200, 120)) {
            for (auto* label : frame->findChildren<ElidedLabel*>()) card_texts.push_back(label->full_text());
        }
    }
    EXPECT_EQ(card_texts, (std::vector<QString>{"Imprimantes", "2", "Imprimante par défaut", "Non définie\n(58mm)",
                                                "Port API", "5789", "Encodage", "ASCII pour toutes"}));
    // Action cards: 200 wide, at least 150 high (more when a title wraps).
    const QWidget* action_card = find_button(*app->page_container, "Exécuter")->parentWidget();
    EXPECT_EQ(action_card->width(), 200);
    EXPECT_GE(action_card->height(), 150);
    EXPECT_TRUE(dialogs.dialogs.empty());
}

TEST_F(DashboardWindow, MenuRebuildsEachPageFromTheCurrentState) {
    auto app = open();
    go(*app, PageId::printers);
    EXPECT_EQ(app->current_page, PageId::printers);
    EXPECT_EQ(app->menu_buttons.at(PageId::printers)->property("role"), role::ACTIVE_MENU_BUTTON);
    EXPECT_EQ(app->menu_buttons.at(PageId::dashboard)->property("role"), role::MENU_BUTTON);
    QPointer<QTreeWidget> first_table = printer_tree(*app);
    ASSERT_TRUE(first_table);
    EXPECT_EQ(rows(first_table),
              (std::vector<std::vector<std::string>>{{"Bar", "Système", "58mm", "ascii", "USB001", "0"},
                                                     {"Caisse_TM-T88", "Disponible", "80mm", "ascii", "USB002", "1"}}));
    EXPECT_TRUE(first_table->isColumnHidden(5));
    EXPECT_GE(first_table->columnWidth(0), 200);
    EXPECT_EQ(first_table->selectionMode(), QAbstractItemView::SingleSelection);

    go(*app, PageId::dashboard);
    EXPECT_FALSE(first_table) << "leaving the page destroys its widgets";
    EXPECT_FALSE(printer_tree(*app));

    // The list in memory changes (no refresh from the spooler): the table follows it.
    app->printers.pop_back();
    go(*app, PageId::printers);
    ASSERT_TRUE(printer_tree(*app));
    EXPECT_EQ(rows(printer_tree(*app)).size(), 1u);

    go(*app, PageId::settings);
    EXPECT_EQ(app->current_page, PageId::settings);
    EXPECT_TRUE(port_field(*app));
    go(*app, PageId::logs);
    EXPECT_EQ(app->current_page, PageId::logs);
    EXPECT_FALSE(port_field(*app));
    // This process's own daily log is the newest one.
    ASSERT_TRUE(log_text(*app));
    EXPECT_TRUE(log_text(*app)->toPlainText().contains("Configuration chargée"));
}

TEST_F(DashboardWindow, KeepsItsMinimumSizeAndA200PixelSidebar) {
    auto app = open();
    // 500 x 300 lies below the minimum and must be held at 900 x 600. The large sizes show that
    // the extra width goes to the page and not to the sidebar.
    for (QSize asked : {QSize(500, 300), QSize(900, 600), QSize(1000, 650), QSize(1600, 1000)}) {
        app->resize(asked);
        QCoreApplication::processEvents();
        EXPECT_GE(app->width(), 900);
        EXPECT_GE(app->height(), 600);
        EXPECT_EQ(app->sidebar->width(), 200) << asked.width();
    }
}

TEST_F(DashboardWindow, PrintersPageActionsShowTheirDialogsAndSaveTheDefault) {
    auto app = open();
    go(*app, PageId::printers);
    click(find_button(*app, "Tester ASCII"));
    click(find_button(*app, "Définir par défaut"));
    EXPECT_EQ(dialogs.dialogs,
              (std::vector<Dialog>{
                  {Kind::warning, "Aucune sélection", "Veuillez sélectionner une imprimante à tester."},
                  {Kind::warning, "Aucune sélection", "Veuillez sélectionner une imprimante à définir par défaut."}}));

    select_row(printer_tree(*app), 1);
    EXPECT_EQ(app->selected_printer_id, 1);
    click(find_button(*app, "Définir par défaut"));
    EXPECT_EQ(dialogs.dialogs.back().title, "Imprimante par défaut");
    const Json saved = saved_settings();
    EXPECT_EQ(saved["default_printer_id"], 1);
    EXPECT_EQ(saved["default_printer_name"], "Caisse_TM-T88");
    EXPECT_EQ(saved["default_printer_width"], "80mm");
    EXPECT_EQ(rows(printer_tree(*app))[1][1], "Par défaut");
    EXPECT_EQ(printer_tree(*app)->selectedItems().value(0), printer_tree(*app)->topLevelItem(1));

    // The list shrinks: the saved default id now lies beyond it.
    platform::FakeSpooler shorter;
    shorter.add_printer({"Bar", "Thermal Bar", "USB001", "POS58 Printer", {}, false, false, false});
    platform::ScopedSpoolerOverride shorter_override{shorter};
    click(find_button(*app, "Actualiser"));
    EXPECT_EQ(app->selected_printer_id, 1);
    // Read again, from the new spooler, which cannot tell.
    EXPECT_EQ(states(*app), std::vector<std::string>{"Inconnu"});
    click(find_button(*app, "Tester ASCII"));
    EXPECT_EQ(dialogs.dialogs.back(), (Dialog{Kind::error, "Erreur", "Imprimante introuvable."}));
}

// Each printer's state is read off the window thread when the page is built
// and when it is refreshed; the test ticket says the paper is out instead of success.
TEST_F(DashboardWindow, PrintersPageShowsEachPrintersStateAndTheTestSaysWhyItFailed) {
    auto app = open();  // the real print_test, over the scripted spooler
    go(*app, PageId::printers);
    EXPECT_EQ(printer_tree(*app)->headerItem()->text(6), "État");
    EXPECT_EQ(printer_tree(*app)->header()->visualIndex(6), 2) << "right after Statut";
    EXPECT_EQ(states(*app), (std::vector<std::string>{"Papier épuisé", "Prête"}));
    EXPECT_EQ(printer_tree(*app)->topLevelItem(0)->toolTip(6), "Papier épuisé\nImprimante en défaut: papier épuisé");
    EXPECT_EQ(printer_tree(*app)->topLevelItem(0)->foreground(6).color(), QColor(ERROR_COLOR));

    // The paper is put back: "Actualiser" reads again.
    platform::FakeSpooler refilled;
    platform::SpoolerQueueState ready;
    ready.known = true;
    refilled.add_printer({"Bar", "Thermal Bar", "USB001", "POS58 Printer", {}, false, false, false, ready});
    {
        platform::ScopedSpoolerOverride refilled_override{refilled};
        click(find_button(*app, "Actualiser"));
        EXPECT_EQ(states(*app), std::vector<std::string>{"Prête"});
    }

    select_row(printer_tree(*app), 0);
    click(find_button(*app, "Tester ASCII"));
    ASSERT_TRUE(testing::wait_until([&] { return !dialogs.dialogs.empty(); }));
    EXPECT_EQ(dialogs.dialogs[0],
              (Dialog{Kind::error, "Erreur", "Échec du test d'impression sur Bar : papier épuisé."}));
    EXPECT_EQ(spooler.jobs().size(), 1u) << "the ticket was handed over, then known not to come out";
}

TEST_F(DashboardWindow, QueuePageRetriesTheFailedJobAndCancelsTheWaitingOne) {
    auto app = open();
    go(*app, PageId::queue);
    ASSERT_TRUE(queue_message(*app));
    EXPECT_EQ(queue_message(*app)->text(), "Aucun travail en attente ni en échec.");
    EXPECT_FALSE(std::filesystem::exists(jobs_database(settings_paths().data_dir)));

    const auto ids = store_jobs();
    click(find_button(*app, "Actualiser"));
    EXPECT_FALSE(queue_message(*app)->isVisible());
    const auto shown = [&] {
        std::multiset<std::pair<std::string, std::string>> out;  // printer, state
        for (int r = 0; r < queue_tree(*app)->topLevelItemCount(); ++r) {
            out.emplace(queue_tree(*app)->topLevelItem(r)->text(0).toStdString(),
                        queue_tree(*app)->topLevelItem(r)->text(1).toStdString());
        }
        return out;
    };
    const auto choose = [&](const std::string& printer) {
        for (int r = 0; r < queue_tree(*app)->topLevelItemCount(); ++r) {
            if (queue_tree(*app)->topLevelItem(r)->text(0).toStdString() == printer) select_row(queue_tree(*app), r);
        }
    };
    const std::multiset<std::pair<std::string, std::string>> before = {
        {"Bar", "En attente"}, {"Cuisine", "En échec"}, {"Caisse_TM-T88", "En cours d'envoi"}};
    EXPECT_EQ(shown(), before);

    click(find_button(*app, "Réessayer"));
    EXPECT_EQ(dialogs.dialogs.back(),
              (Dialog{Kind::warning, "Aucune sélection", "Veuillez sélectionner un travail à réessayer."}));
    choose("Cuisine");
    ASSERT_EQ(queue_tree(*app)->selectedItems().size(), 1);
    EXPECT_EQ(queue_tree(*app)->selectedItems()[0]->text(5).toStdString(), ids.at("Cuisine"));
    click(find_button(*app, "Réessayer"));
    EXPECT_EQ(dialogs.dialogs.back().title, "Travail relancé");
    choose("Bar");
    click(find_button(*app, "Annuler"));
    EXPECT_EQ(dialogs.dialogs.back().title, "Travail annulé");
    const std::multiset<std::pair<std::string, std::string>> after = {{"Cuisine", "En attente"},
                                                                      {"Caisse_TM-T88", "En cours d'envoi"}};
    EXPECT_EQ(shown(), after);
    queue::JobStore file(jobs_database(settings_paths().data_dir), queue::system_now_ms(), {},
                         queue::StoreOpening::second_process);
    EXPECT_EQ(file.find(ids.at("Cuisine"))->state, queue::JobState::queued);
    EXPECT_EQ(file.find(ids.at("Bar"))->state, queue::JobState::cancelled);
}

TEST_F(DashboardWindow, SettingsPageAppliesThePortAndSavesTheEncoding) {
    auto app = open();
    go(*app, PageId::settings);
    EXPECT_EQ(url_field(*app)->text(), "http://localhost:5789");
    EXPECT_TRUE(url_field(*app)->isReadOnly());
    EXPECT_EQ(encoding_list(*app)->currentText(), "ascii");

    port_field(*app)->setText("abc");
    click(find_button(*app, "Appliquer"));
    port_field(*app)->setText(" 8080 ");
    click(find_button(*app, "Appliquer"));
    EXPECT_EQ(dialogs.dialogs[0], (Dialog{Kind::error, "Erreur", "Veuillez entrer un numéro de port valide."}));
    EXPECT_EQ(dialogs.dialogs[1].title, "Port modifié");
    EXPECT_EQ(url_field(*app)->text(), "http://localhost:8080");
    EXPECT_EQ(saved_settings()["port"], 8080);

    // cp437 writes default_encoding alone.
    encoding_list(*app)->setCurrentText("cp437");
    click(find_button(*app, "Enregistrer tous les paramètres"));
    EXPECT_EQ(dialogs.dialogs.back().title, "Paramètres enregistrés");
    Json expected = default_config();
    expected["port"] = 8080;
    expected["default_encoding"] = "cp437";
    EXPECT_EQ(saved_settings(), expected);

    // The dashboard shows the new port the next time it is built.
    go(*app, PageId::dashboard);
    bool port_card = false;
    for (auto* label : app->page_container->findChildren<QLabel*>()) port_card |= label->text() == "8080";
    EXPECT_TRUE(port_card);
}

TEST_F(DashboardWindow, AnEncodingOutsideTheChoicesIsShownAndKept) {
    config()["default_encoding"] = "utf-16";
    auto app = open();
    go(*app, PageId::settings);
    EXPECT_EQ(encoding_list(*app)->currentIndex(), -1);
    EXPECT_EQ(encoding_list(*app)->placeholderText(), "utf-16");
    click(find_button(*app, "Enregistrer tous les paramètres"));
    EXPECT_EQ(saved_settings()["default_encoding"], "utf-16");
}

TEST_F(DashboardWindow, DialogsAreModalMessageBoxesWithTheirTitleAndText) {
    auto hooks = testing::test_hooks(dialogs);
    // The real dialog is put back while the other hooks stay replaced, so this one test shows true
    // message boxes.
    hooks.show_dialog = ModernApp::system_hooks().show_dialog;
    ModernApp app(hooks);
    app.show();
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool was_modal = false;
    bool over_main_window = false;
    // Polled from the box's event loop; nothing waits inside it. A box that
    // does not close when accepted is hidden after a while: the test fails
    // instead of hanging.
    QTimer poll;
    QElapsedTimer waited;
    waited.start();
    // The lambda holds references to the locals above. That is sound because `poll` is declared
    // after them and so is destroyed first.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box == nullptr || !box->isVisible()) continue;
            if (waited.elapsed() > 20000) {
                box->hide();
                continue;
            }
            // An empty title means that no box has been recorded yet. The first sight is kept, so
            // later ticks cannot overwrite it while the box is closing.
            if (title.isEmpty()) {
                title = box->windowTitle();
                text = box->text();
                icon = box->icon();
                // Two conditions: the box declares itself modal, and it is the one that blocks the
                // others at this moment.
                was_modal = box->isModal() && QApplication::activeModalWidget() == box;
                over_main_window = box->parentWidget() == &app;
            }
            box->accept();
        }
    });
    // The timer must run before the next call, which does not return while the box is open. Its
    // ticks then arrive through the box's own event loop.
    poll.start(10);
    app.test_default_printer();  // returns once the box is closed
    EXPECT_EQ(title, "Aucune imprimante");
    EXPECT_TRUE(over_main_window) << "the box belongs to the main window and takes its style";
    EXPECT_EQ(text, "Aucune imprimante par défaut définie.\nVeuillez d'abord définir une imprimante par défaut.");
    EXPECT_EQ(icon, QMessageBox::Warning);
    EXPECT_TRUE(was_modal);
    // Taking less than the limit shows that accept() closed the box and not the emergency hide()
    // above.
    EXPECT_LT(waited.elapsed(), 20000) << "the box did not close when accepted";
}

TEST_F(DashboardWindow, ProgressWindowHoldsTheGrabAndClosesBeforeTheResult) {
    std::promise<bool> release;
    std::shared_future<bool> result = release.get_future().share();
    auto app = open([result](const std::string&) { return result.get(); });
    go(*app, PageId::printers);
    select_row(printer_tree(*app), 0);
    bool window_gone_at_dialog = false;
    dialogs.on_dialog = [&](const Dialog&) { window_gone_at_dialog = !app->progress_window; };
    click(find_button(*app, "Tester ASCII"));

    ASSERT_TRUE(app->progress_window);
    QDialog* progress = app->progress_window;
    EXPECT_TRUE(progress->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), progress);
    EXPECT_EQ(progress->windowTitle(), "Impression ASCII en cours");
    EXPECT_EQ(progress->size(), QSize(350, 120));
    EXPECT_EQ(progress->parentWidget(), app.get());
    QStringList texts;
    for (auto* label : progress->findChildren<QLabel*>()) texts << label->text();
    EXPECT_EQ(texts, (QStringList{"Impression ASCII sur Bar...", "Conversion française automatique"}));
    QTest::qWait(50);
    EXPECT_TRUE(dialogs.dialogs.empty()) << "no result while the printer works";
    testing::save_screenshot(*progress, "progress_window");

    release.set_value(true);
    ASSERT_TRUE(testing::wait_until([&] { return !dialogs.dialogs.empty(); }));
    EXPECT_TRUE(window_gone_at_dialog);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(dialogs.dialogs[0].title, "Test ASCII réussi");
}

TEST_F(DashboardWindow, AFailingOrThrowingTestEndsWithTheFailureDialog) {
    // A refusal and an exception must end alike. The exception's text is not shown, and it may not
    // leave the printing thread, where it would end the program.
    const std::function<bool(const std::string&)> outcomes[] = {
        [](const std::string&) { return false; },
        [](const std::string&) -> bool { throw std::runtime_error("pilote absent"); },
    };
    for (const auto& print : outcomes) {
        dialogs.dialogs.clear();
        // The empty name also explains the expected text, which ends in "sur ." with nothing
        // between the two.
        config()["default_printer_name"] = "";  // empty is tried, not refused
        auto app = open(print);
        click(find_button(*app, "Exécuter"));  // "Tester l'impression ASCII"
        ASSERT_TRUE(testing::wait_until([&] { return !dialogs.dialogs.empty(); }));
        EXPECT_EQ(dialogs.dialogs[0], (Dialog{Kind::error, "Erreur", "Échec du test d'impression sur ."}));
        EXPECT_FALSE(app->progress_window);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

// One trailing comma in the file: the window says so at start, every action
// that would save refuses with the reason, and the file keeps its keys.
TEST_F(DashboardWindow, ASettingsFileThatFailedToLoadIsSaidAndNeverWrittenOver) {
    const std::string broken = R"({"api_key": "secret", "port": 6000,})";
    testing::write_file(settings_paths().config_file, broken);
    load_config();
    auto app = open();
    ASSERT_EQ(dialogs.dialogs.size(), 1u);
    EXPECT_EQ(dialogs.dialogs[0].kind, Kind::warning);
    EXPECT_EQ(dialogs.dialogs[0].title, "Paramètres illisibles");
    EXPECT_NE(dialogs.dialogs[0].text.find(path_to_utf8(settings_paths().config_file) +
                                           " n'a pas pu être lu :\nJSON invalide à la ligne 1, colonne 36"),
              std::string::npos)
        << dialogs.dialogs[0].text;

    const std::pair<const char*, std::function<void()>> actions[] = {
        {"Définir par défaut",
         [&] {
             go(*app, PageId::printers);
             select_row(printer_tree(*app), 1);
             click(find_button(*app, "Définir par défaut"));
         }},
        {"Appliquer",
         [&] {
             go(*app, PageId::settings);
             port_field(*app)->setText("8080");
             click(find_button(*app, "Appliquer"));
         }},
        {"Enregistrer tous les paramètres",
         [&] {
             go(*app, PageId::settings);
             encoding_list(*app)->setCurrentText("cp437");
             click(find_button(*app, "Enregistrer tous les paramètres"));
         }},
    };
    for (const auto& [name, action] : actions) {
        SCOPED_TRACE(name);
        dialogs.dialogs.clear();
        action();
        ASSERT_EQ(dialogs.dialogs.size(), 1u);
        EXPECT_EQ(dialogs.dialogs[0].kind, Kind::error);
        EXPECT_EQ(dialogs.dialogs[0].text.rfind("Les paramètres n'ont pas été enregistrés :\nle fichier ", 0), 0u)
            << dialogs.dialogs[0].text;
        EXPECT_EQ(testing::read_file(settings_paths().config_file), broken);
    }
    // The map, and so every card, holds what is on disk: nothing of the refused saves.
    EXPECT_EQ(config(), default_config());
    go(*app, PageId::dashboard);
    QStringList values;
    for (auto* label : app->page_container->findChildren<QLabel*>()) values << label->text();
    EXPECT_TRUE(values.contains("5789") && values.contains("Non définie\n(58mm)")) << values.join('|').toStdString();
}

TEST_F(DashboardWindow, ASaveKeepsAKeyAddedByHandWhileTheWindowWasOpen) {
    auto app = open();
    go(*app, PageId::settings);
    testing::write_file(settings_paths().config_file, R"({"api_key": "ajoutée à la main", "port": 5789})");
    port_field(*app)->setText("8080");
    click(find_button(*app, "Appliquer"));
    EXPECT_EQ(dialogs.dialogs.back().title, "Port modifié");
    EXPECT_EQ(saved_settings(), (Json{{"port", 8080}, {"api_key", "ajoutée à la main"}}));
    EXPECT_EQ(config()["port"], 8080);
}

// Échap and the close button do nothing while a job runs; a second test does
// not wait for the first; each result closes its own window only.
TEST_F(DashboardWindow, EachTestTicketOwnsItsWindowAndOnlyItsResultClosesIt) {
    std::promise<bool> bar_done, caisse_done;
    // One promise per printer lets the test finish the two jobs in the reverse of their starting
    // order.
    std::shared_future<bool> bar = bar_done.get_future().share(), caisse = caisse_done.get_future().share();
    auto app = open([bar, caisse](const std::string& name) { return name == "Bar" ? bar.get() : caisse.get(); });
    app->test_printer_by_name("Bar");
    // Copied now because progress_window moves on to the newest window when the second test
    // starts.
    const QPointer<QDialog> bar_window = app->progress_window;
    ASSERT_TRUE(bar_window);
    // Escape and close() are the two ways a user could dismiss the window. It must stay, since the
    // job goes on and its result still has to arrive.
    QTest::keyClick(bar_window, Qt::Key_Escape);
    bar_window->close();
    QCoreApplication::processEvents();
    ASSERT_TRUE(bar_window);
    EXPECT_TRUE(bar_window->isVisible());

    app->test_printer_by_name("Caisse_TM-T88");
    const QPointer<QDialog> caisse_window = app->progress_window;
    ASSERT_TRUE(caisse_window);
    EXPECT_NE(caisse_window, bar_window);
    // The second job ends first, with a failure. A result that closed the oldest window, or all of
    // them, would be caught by the checks below.
    caisse_done.set_value(false);
    ASSERT_TRUE(testing::wait_until([&] { return !dialogs.dialogs.empty(); }));
    EXPECT_FALSE(caisse_window);
    EXPECT_TRUE(bar_window && bar_window->isVisible()) << "the other test's window stays";
    EXPECT_EQ(dialogs.dialogs[0], (Dialog{Kind::error, "Erreur", "Échec du test d'impression sur Caisse_TM-T88."}));
    // The dialog is shown over the main window, because the progress window is already gone.
    EXPECT_EQ(dialogs.parents[0], app.get());

    bar_done.set_value(true);
    // Waits for two, as the failure dialog of the other job is still in the list.
    ASSERT_TRUE(testing::wait_until([&] { return dialogs.dialogs.size() == 2; }));
    EXPECT_FALSE(bar_window);
    EXPECT_EQ(dialogs.dialogs[1].title, "Test ASCII réussi");
}

TEST_F(DashboardWindow, AnUnreachableSpoolerIsSaidOnTheCardAndThePrintersPage) {
    spooler.fail_enumeration("cupsd arrêté");
    auto app = open();
    EXPECT_EQ(dialogs.dialogs,
              (std::vector<Dialog>{{Kind::error, "Erreur", "Impossible de récupérer les imprimantes: cupsd arrêté"}}));
    QStringList values;
    for (auto* label : app->page_container->findChildren<QLabel*>()) values << label->text();
    EXPECT_TRUE(values.contains("Spouleur\ninjoignable")) << values.join('|').toStdString();
    go(*app, PageId::printers);
    ASSERT_TRUE(spooler_message(*app));
    EXPECT_TRUE(spooler_message(*app)->isVisible());
    EXPECT_EQ(spooler_message(*app)->text(),
              "Le spouleur d'impression est injoignable (cupsd arrêté) : les imprimantes ne peuvent pas être listées.");
}

// The service serves HTTPS under its certificate's name when it finds the
// pair in its program folder (the dashboard's) or the install folder.
TEST_F(DashboardWindow, OpensTheAddressTheServiceServes) {
    std::vector<std::string> opened;
    auto hooks = testing::test_hooks(dialogs);
    hooks.open_url = [&](const std::string& url) { opened.push_back(url); };
    ModernApp app(hooks);
    app.show();
    const auto folder = path_from_utf8(platform::executable_directory());
    const bool installed_pair = std::filesystem::exists(platform::install_directory() / "cert.pem") &&
                                std::filesystem::exists(platform::install_directory() / "key.pem");
    if (!installed_pair) {
        app.open_browser();
        EXPECT_EQ(opened.back(), "http://localhost:5789");
    }
    testing::write_file(folder / "cert.pem", "certificat");
    testing::write_file(folder / "key.pem", "clé");
    app.open_browser();
    go(app, PageId::settings);
    std::filesystem::remove(folder / "cert.pem");
    std::filesystem::remove(folder / "key.pem");
    const std::string https = std::string("https://printer.") + VELLORA_LOOPBACK_HOST_NAME + ":5789";
    EXPECT_EQ(opened.back(), https);
    EXPECT_EQ(url_field(app)->text().toStdString(), https);
}

TEST_F(DashboardWindow, SettingsPageSaysWhoCanReachTheApi) {
    auto app = open();
    go(*app, PageId::settings);
    ASSERT_TRUE(app->findChild<QLabel*>("listen_warning"));
    EXPECT_TRUE(app->findChild<QLabel*>("listen_warning")->isVisible());
    EXPECT_TRUE(app->findChild<QLabel*>("listen_text")->text().startsWith("Toutes les interfaces (0.0.0.0)"));

    config()["host"] = "127.0.0.1";
    go(*app, PageId::settings);
    EXPECT_EQ(app->findChild<QLabel*>("listen_text")->text(), "Cet ordinateur seulement (127.0.0.1)");
    EXPECT_FALSE(app->findChild<QLabel*>("listen_warning"));
}

// Every text a page shows, described when it is cut: a one-line label (or
// button) narrower than its text, a wrapped label lower than its lines, a
// widget running past its parent, a table heading narrower than its text.
std::vector<std::string> cut_texts(ModernApp& app) {
    std::vector<std::string> cut;
    auto name = [](const QWidget* w, const QString& text) {
        return std::string(w->metaObject()->className()) + " \"" + text.toStdString() + "\"";
    };
    auto outside_parent = [](const QWidget* w) {
        const QWidget* parent = w->parentWidget();
        return parent != nullptr && !parent->rect().contains(w->geometry());
    };
    for (QLabel* label : app.findChildren<QLabel*>()) {
        if (!label->isVisibleTo(&app) || label->text().isEmpty()) continue;
        const QFontMetrics metrics(label->font());
        if (label->wordWrap()) {
            if (label->height() + 1 < label->heightForWidth(label->width()))
                cut.push_back(name(label, label->text()) + " lines");
        } else {
            for (const QString& line : label->text().split('\n')) {
                if (metrics.horizontalAdvance(line) > label->contentsRect().width()) cut.push_back(name(label, line));
            }
            if (label->text().contains(QStringLiteral("…")) && label->toolTip().isEmpty())
                cut.push_back(name(label, label->text()) + " elided without tooltip");
        }
        if (outside_parent(label)) cut.push_back(name(label, label->text()) + " outside its parent");
    }
    for (QPushButton* button : app.findChildren<QPushButton*>()) {
        if (!button->isVisibleTo(&app)) continue;
        if (button->width() < button->sizeHint().width()) cut.push_back(name(button, button->text()));
        if (outside_parent(button)) cut.push_back(name(button, button->text()) + " outside its parent");
    }
    for (QTreeWidget* table : app.page_container->findChildren<QTreeWidget*>()) {
        const QFontMetrics metrics(app.fonts().subheading);
        for (int i = 0; i < table->columnCount(); ++i) {
            if (table->isColumnHidden(i)) continue;
            const QString heading = table->headerItem()->text(i);
            if (table->columnWidth(i) < metrics.horizontalAdvance(heading) + 12)
                cut.push_back("heading \"" + heading.toStdString() + "\"");
        }
        const int columns_end = table->header()->length();
        if (columns_end < table->viewport()->width()) cut.push_back("table stops before its right edge");
    }
    if (app.page_container->width() > app.page_scroll->viewport()->width()) cut.push_back("page wider than the window");
    return cut;
}

TEST_F(DashboardWindow, NoTextIsCutOnAnyPageAtAnySize) {
    const std::string long_name = "Imprimante_Cuisine_Principale_Epson_TM-T88V";
    spooler.add_printer({long_name, "Cuisine", "USB003", "EPSON TM-T88V", {}, false, false, false});
    config()["default_printer_id"] = 2;
    config()["default_printer_name"] = long_name;
    config()["default_printer_width"] = "80mm";
    store_jobs();  // the queue page with a long error
    auto app = open();
    each_page_at_each_size(*app, [&](const std::string& where, QSize) {
        EXPECT_EQ(cut_texts(*app), std::vector<std::string>{}) << where;
    });
    // The long default name is elided on its card, whole in the tooltip.
    go(*app, PageId::dashboard);
    bool elided = false;
    for (auto* label : app->page_container->findChildren<QLabel*>()) {
        elided |= label->text().startsWith("Imprimant") && label->text().contains(QStringLiteral("…\n(80mm)")) &&
                  label->toolTip().toStdString() == long_name + "\n(80mm)";
    }
    EXPECT_TRUE(elided);
    // So is a long printer name in the progress window.
    app->test_printer_by_name(long_name);
    QLabel* progress_label = app->progress_window->findChild<QLabel*>("progress_text");
    ASSERT_TRUE(progress_label);
    EXPECT_TRUE(progress_label->text().endsWith(QStringLiteral("…")));
    EXPECT_EQ(progress_label->toolTip().toStdString(), "Impression ASCII sur " + long_name + "...");
    ASSERT_TRUE(testing::wait_until([&] { return !app->progress_window; }));
}

TEST_F(DashboardWindow, ScreenshotsOfEveryPageAtEachSize) {
    // Saved default values make the pictures show a default printer on the card and in the table.
    config()["default_printer_id"] = 1;
    config()["default_printer_name"] = "Caisse_TM-T88";
    config()["default_printer_width"] = "80mm";
    store_jobs();
    auto app = open();
    each_page_at_each_size(*app, [&](const std::string& where, QSize size) {
        const auto file = testing::save_screenshot(*app, where);
        // The picture is loaded back from the disk, so a file that could not be written fails the
        // size check below.
        QImage shot(QString::fromStdString(file.string()));
        EXPECT_EQ(shot.size(), size) << file;
        // The window background is DARK_BG and the sidebar keeps its width in the picture too.
        EXPECT_EQ(shot.pixelColor(5, size.height() - 5), QColor(DARK_BG)) << file;
    });
}

}  // namespace
}  // namespace vellora::gui
