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

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include "base/json.h"
#include "device/delivery.h"
#include "device/printer_discovery.h"
#include "device/printer_status.h"
#include "gui/model/dialog.h"
#include "gui/pages/page_table.h"
#include "gui/widgets/theme.h"

class QScrollArea;
class QVBoxLayout;

namespace vellora::gui {

// The dashboard window: sidebar menu, header with the greeting, and the page
// area into which the pages of the page table draw. Pages are rebuilt on
// every visit from the settings map and `printers`.
class ModernApp : public QWidget {
public:
    // What the window calls outside itself; tests put doubles here.
    struct Hooks {
        std::function<void(const Dialog&, QWidget* parent)> show_dialog;  // modal message box
        std::function<DeliveryOutcome(const std::string&)> print_test;    // on the worker thread
        std::function<PrinterStatus(const PrinterRecord&)> read_status;   // on a worker thread
        std::function<void(const std::string&)> open_url;                 // system browser
        std::function<std::optional<std::string>()> login_name;
    };
    static Hooks system_hooks();

    explicit ModernApp(Hooks hooks = system_hooks(), QWidget* parent = nullptr);
    // Waits for running test tickets: the process ends only after they return.
    ~ModernApp() override;

    // State the pages draw from.
    PageId current_page = PageId::dashboard;
    std::vector<PrinterRecord> printers;
    // Why the spooler could not be asked at the last refresh, or nothing.
    std::optional<std::string> spooler_error;
    std::optional<int> selected_printer_id;
    std::map<PageId, QPushButton*> menu_buttons;
    QFrame* page_container = nullptr;
    QScrollArea* page_scroll = nullptr;  // holds page_container
    QPointer<QDialog> progress_window;   // of the test started last
    QFrame* sidebar = nullptr;
    QLabel* greeting_label = nullptr;
    const Fonts& fonts() const { return fonts_; }
    const Hooks& hooks() const { return hooks_; }

    // Shell.
    // Selects the page's menu entry, destroys the page on show and builds this one.
    void show_page(PageId id);
    void update_menu_selection(PageId id);
    void clear_page_container();
    void open_browser();
    // The address the service serves (HTTPS when it finds its certificate pair).
    std::string api_address() const;

    // What the pages share.
    // Reads the printer list again; a failure is said in a dialog and kept in spooler_error.
    bool refresh_printers();
    void test_default_printer();
    // The test ticket: a modal progress window while a worker prints.
    void test_printer_by_name(const std::string& printer_name);
    // Shows the dialog over the window (once it is shown: start-up failures wait for it).
    void report(const Dialog& dialog);
    // Saves `changes` and, once they are on disk, puts them in the map; on
    // failure shows the error and leaves the map as the file is.
    bool save_changes(const Json& changes);
    // Runs `work` on a thread of its own, which the destructor joins; `work`
    // must not throw, and hands its results back with a queued call on this
    // window. False when no thread could be started.
    bool run_on_worker(std::function<void()> work);

private:
    void setup_layout();
    void create_menu(QVBoxLayout* sidebar_layout);
    void setup_styles();
    void showEvent(QShowEvent* event) override;
    void join_finished_workers();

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
};

// Centres a window on its screen by its current size (halves rounded down).
void centre_on_screen(QWidget& window);

// Creates the window, centres it and runs the event loop until it is closed.
// `on_shown`, when given, runs once the window is shown (benchmarks use it).
int launch_config_gui(int argc, char** argv, const std::function<void(QWidget&)>& on_shown = {});

}  // namespace vellora::gui
