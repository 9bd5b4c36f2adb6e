// The test ticket: a modal progress window while a worker thread prints.
#include <QCloseEvent>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "gui/model/test_ticket_model.h"
#include "gui/modern_app.h"
#include "gui/widgets/elided_label.h"
#include "gui/widgets/widget_helpers.h"
#include "utils/config.h"
#include "utils/log.h"

namespace vellora::gui {

namespace {

// The window of one test ticket. While its job runs, neither Échap nor the
// close button ends it: only the worker's result does.
class ProgressWindow : public QDialog {
public:
    using QDialog::QDialog;
    void finish() {
        running_ = false;
        close();
    }
    void reject() override {
        if (!running_) QDialog::reject();
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        if (running_) {
            event->ignore();
        } else {
            QDialog::closeEvent(event);
        }
    }

private:
    bool running_ = true;
};

}  // namespace

void ModernApp::test_default_printer() {
    const auto target = test_default_target(config());
    if (target.dialog) return report(*target.dialog);
    test_printer_by_name(*target.printer_name);
}

void ModernApp::test_printer_by_name(const std::string& printer_name) {
    auto* window = new ProgressWindow(this);
    progress_window = window;
    window->setObjectName(QStringLiteral("progress_window"));
    window->setWindowTitle(QString::fromUtf8(PROGRESS_TITLE));
    window->setFixedSize(350, 120);
    window->setAttribute(Qt::WA_StyledBackground, true);
    // Nothing else of the dashboard takes input (or changes settings) meanwhile.
    window->setWindowModality(Qt::ApplicationModal);
    window->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(30, 20, 30, 10);
    layout->setSpacing(0);
    // A long printer name ends in "…" (whole in the tooltip) instead of being cut.
    auto* text = new ElidedLabel(qs(progress_text(printer_name)), window);
    text->setObjectName(QStringLiteral("progress_text"));
    text->setAlignment(Qt::AlignHCenter);
    layout->addWidget(text);
    layout->addSpacing(5);
    auto* hint = new QLabel(QString::fromUtf8(PROGRESS_HINT), window);
    hint->setProperty("role", role::SECONDARY_LABEL);
    hint->setProperty("fontrole", fontrole::SMALL);
    layout->addWidget(hint, 0, Qt::AlignHCenter);
    layout->addSpacing(10);
    auto* bar = new QProgressBar(window);
    bar->setRange(0, 0);  // indeterminate, moving from the start
    bar->setTextVisible(false);
    layout->addWidget(bar);
    layout->addStretch();

    window->show();
    centre_on_screen(*window);

    // Each worker ends its own window; the window thread never waits for one.
    const QPointer<ProgressWindow> own_window = window;
    const bool started = run_on_worker([this, own_window, printer_name, print = hooks_.print_test] {
        DeliveryOutcome outcome;
        try {
            if (print) outcome = print(printer_name);
        } catch (const std::exception& e) {
            logger().error("Erreur pendant le test d'impression sur " + printer_name + ": " + e.what());
        } catch (...) {
            logger().error("Erreur inconnue pendant le test d'impression sur " + printer_name);
        }
        // Queued calls run in order: the window is gone before the dialog shows.
        QMetaObject::invokeMethod(
            this,
            [own_window] {
                if (ProgressWindow* shown = own_window) {
                    shown->finish();
                    delete shown;
                }
            },
            Qt::QueuedConnection);
        QMetaObject::invokeMethod(
            this, [this, printer_name, outcome] { report(test_result_dialog(outcome, printer_name)); },
            Qt::QueuedConnection);
    });
    if (!started) {
        // No thread: end the test here so the grab never stays.
        window->finish();
        delete window;
        report(test_result_dialog(DeliveryOutcome{}, printer_name));
    }
}

}  // namespace vellora::gui
