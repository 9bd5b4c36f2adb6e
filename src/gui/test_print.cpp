// The test ticket: a modal progress window while a worker thread prints.
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "gui/modern_app.h"
#include "utils/config.h"

namespace vellora::gui {

void ModernApp::test_printer_by_name(const std::string& printer_name) {
    auto* window = new QDialog(this);
    progress_window = window;
    window->setObjectName(QStringLiteral("progress_window"));
    window->setWindowTitle(QString::fromUtf8(PROGRESS_TITLE));
    window->setFixedSize(350, 120);
    window->setAttribute(Qt::WA_StyledBackground, true);
    // Nothing else of the dashboard takes input (or changes settings) meanwhile,
    // and the window cannot be closed by the user: only the worker's result ends it.
    window->setWindowModality(Qt::ApplicationModal);
    window->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(30, 20, 30, 10);
    layout->setSpacing(0);
    layout->addWidget(new QLabel(QString::fromStdString(progress_text(printer_name)), window), 0, Qt::AlignHCenter);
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

    if (worker_.joinable()) worker_.join();  // the previous test has queued its end already
    try {
        worker_ = std::thread([this, printer_name, print = hooks_.print_test] {
            bool handed_over = false;
            try {
                handed_over = print && print(printer_name);
            } catch (const std::exception& e) {
                logger().error("Erreur pendant le test d'impression sur " + printer_name + ": " + e.what());
            } catch (...) {
                logger().error("Erreur inconnue pendant le test d'impression sur " + printer_name);
            }
            // Queued calls run in order: the window is gone before the dialog shows.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (QDialog* shown = progress_window) {
                        shown->close();
                        delete shown;
                    }
                },
                Qt::QueuedConnection);
            QMetaObject::invokeMethod(
                this, [this, printer_name, handed_over] { report(test_result_dialog(handed_over, printer_name)); },
                Qt::QueuedConnection);
        });
    } catch (const std::system_error& e) {
        // No thread: end the test here so the grab never stays.
        logger().error(std::string("Impossible de lancer le test d'impression: ") + e.what());
        delete window;
        report(test_result_dialog(false, printer_name));
    }
}

}  // namespace vellora::gui
