#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QWidget>

#include "base/json.h"
#include "gui/model/dashboard_model.h"
#include "gui/model/logs_model.h"
#include "gui/model/printers_model.h"
#include "gui/model/queue_model.h"
#include "gui/model/settings_model.h"
#include "gui/model/shell_model.h"
#include "gui/model/test_ticket_model.h"
#include "gui/widgets/theme.h"
#include "device/printer_discovery.h"

class QScrollArea;
class QVBoxLayout;

namespace vellora::gui {

struct MenuEntry {
    const char* page_id;
    const char* label;
};
inline constexpr MenuEntry MENU_ENTRIES[] = {
    {"dashboard", "Tableau de bord"},
    {"printers", "Imprimantes"},
    {"settings", "Paramètres"},
    {"logs", "Journaux"},
    {"queue", "File d'attente"},
};

// The dashboard window: sidebar menu, header with the greeting, and the page
// area into which the four pages draw. Pages are rebuilt on every visit from
// the settings map and `printers`.
class ModernApp : public QWidget {
public:
    // What the window calls outside itself; tests put doubles here.
    struct Hooks {
        std::function<void(const Dialog&, QWidget* parent)> show_dialog;  // modal message box
        std::function<DeliveryOutcome(const std::string&)> print_test;  // on the worker thread
        std::function<PrinterStatus(const PrinterRecord&)> read_status;  // on a worker thread
        std::function<void(const std::string&)> open_url;            // system browser
        std::function<std::optional<std::string>()> login_name;
    };
    static Hooks system_hooks();

    explicit ModernApp(Hooks hooks = system_hooks(), QWidget* parent = nullptr);
    // Waits for running test tickets: the process ends only after they return.
    ~ModernApp() override;

    // State (see the pages).
    std::string current_page = "dashboard";
    std::vector<PrinterRecord> printers;
    // Why the spooler could not be asked at the last refresh, or nothing.
    std::optional<std::string> spooler_error;
    std::optional<int> selected_printer_id;
    // What each printer said of itself at the last reading, by name; a
    // printer missing here is still being read.
    std::map<std::string, PrinterStatus> printer_states;
    std::map<std::string, QPushButton*> menu_buttons;
    QFrame* page_container = nullptr;
    QScrollArea* page_scroll = nullptr;  // holds page_container

    // Shell.
    void update_menu_selection(const std::string& page_id);
    void clear_page_container();
    QFrame* create_stat_card(QWidget* row, const QString& title, const QString& value, int position);
    QFrame* create_action_card(QWidget* row, const QString& title, const QString& description,
                               std::function<void()> action, int position);
    void open_browser();
    // The address the service serves (HTTPS when it finds its certificate pair).
    std::string api_address() const;

    // Dashboard and printers pages.
    void show_dashboard();
    void show_printers();
    bool refresh_printers();
    void refresh_printers_view();
    void update_printer_list();
    // Asks every printer of the list for its state, each on its own worker;
    // the "État" column follows as the answers come in.
    void read_printer_states();
    void on_printer_select();
    void test_default_printer();
    void test_selected_printer();
    void test_printer_by_name(const std::string& printer_name);
    void set_default_printer();

    // Queue page: the service's waiting and failed jobs, read from its jobs.db.
    void show_queue();
    void update_queue_list();
    void retry_selected_job();
    void cancel_selected_job();
    std::optional<std::string> selected_job_id() const;

    // Settings and logs pages.
    void show_settings();
    void apply_port_setting();
    void save_all_settings();
    void show_logs();
    void load_logs();

    // Widgets of the page on show (null when that page is not on show).
    QPointer<QTreeWidget> printer_tree;
    QPointer<QLabel> spooler_message;
    QPointer<QTreeWidget> queue_tree;
    QPointer<QLabel> queue_message;
    QPointer<QLineEdit> port_field;
    QPointer<QLineEdit> url_field;
    QPointer<QComboBox> encoding_list;
    QPointer<QPlainTextEdit> log_text;
    QPointer<QDialog> progress_window;  // of the test started last
    QFrame* sidebar = nullptr;
    QLabel* greeting_label = nullptr;
    const Fonts& fonts() const { return fonts_; }

private:
    void setup_layout();
    void create_menu(QVBoxLayout* sidebar_layout);
    void setup_styles();
    // A fresh page frame in page_container, with its title.
    QVBoxLayout* begin_page(const std::string& page_id, const QString& title);
    void report(const Dialog& dialog);
    // Saves `changes` and, once they are on disk, puts them in the map; on
    // failure shows the error and leaves the map as the file is.
    bool save_changes(const Json& changes);
    void showEvent(QShowEvent* event) override;
    // Runs `work` on a thread of its own, which the destructor joins; `work`
    // must not throw. False when no thread could be started.
    bool run_on_worker(std::function<void()> work);
    void join_finished_workers();
    void show_printer_state(const std::string& name);

    Hooks hooks_;
    Fonts fonts_;
    // Dialogs asked for before the window first shows (start-up failures).
    std::vector<Dialog> pending_dialogs_;
    bool shown_ = false;
    // Worker threads (test tickets, status readings), joined, never detached:
    // under the mingw-w64 thread library a thread detached at once sometimes
    // never ran, and a count of running workers then never reached zero.
    // Finished ones are joined when the next one starts, the rest by the
    // destructor.
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };
    std::vector<Worker> workers_;
    std::string encoding_choice_;
    std::uint64_t status_round_ = 0;  // answers of an earlier reading are dropped  // the value shown while the drop-down has no pick
};

// A full-width row for cards: side by side, onto a new line when the next does not fit.
QFrame* card_row(QWidget* page);

// Centres a window on its screen by its current size (halves rounded down).
void centre_on_screen(QWidget& window);

// Creates the window, centres it and runs the event loop until it is closed.
// `on_shown`, when given, runs once the window is shown (benchmarks use it).
int launch_config_gui(int argc, char** argv, const std::function<void(QWidget&)>& on_shown = {});

}  // namespace vellora::gui
