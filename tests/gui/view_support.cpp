/*
 * Supplies one application object for the whole test program, hooks that keep dialogs and the
 * browser off the screen, and helpers that drive widgets. The application must be made before any
 * widget, because Qt requires it. The hooks start from the window's own and replace some of them,
 * so a test that passes no print function goes through the real printing path. Waiting runs the
 * event loop, which lets timers and queued results reach the window meanwhile.
 */
#include "view_support.h"

#include <QElapsedTimer>
#include <QPixmap>

#include "platform/environment.h"
#include "utils/paths.h"

#if defined(_WIN32) && defined(VELLORA_STATIC_QT)
#include <QtPlugin>
Q_IMPORT_PLUGIN(QWindowsIntegrationPlugin)
#endif

namespace vellora::testing {

QApplication& test_application() {
    // QApplication keeps references to argc and argv, so both must live as long as the object
    // does.
    static int argc = 1;
    static char name[] = "vellora_gui_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
#ifndef _WIN32
        if (!platform::get_environment_variable("QT_QPA_PLATFORM")) {
            platform::set_environment_variable("QT_QPA_PLATFORM", "offscreen");
        }
#endif
        return new QApplication(argc, argv);
    }();
    return *app;
}

gui::ModernApp::Hooks test_hooks(DialogLog& log, std::function<bool(const std::string&)> print) {
    auto hooks = gui::ModernApp::system_hooks();
    // The hook keeps a pointer to `log`, which must therefore outlive the window.
    hooks.show_dialog = log.hook();
    hooks.open_url = [](const std::string&) {};
    hooks.login_name = [] { return std::optional<std::string>("cAISSE"); };
    if (print) {
        hooks.print_test = [print = std::move(print)](const std::string& name) {
            DeliveryOutcome outcome;
            outcome.sent = print(name);
            // A false result leaves the state empty, which reads as a ticket not sent.
            if (outcome.sent) outcome.state = "printed";
            return outcome;
        };
    }
    return hooks;
}

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeout.count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(5);
    }
    return true;
}

QPushButton* find_button(QWidget& parent, const QString& text) {
    for (auto* button : parent.findChildren<QPushButton*>()) {
        if (button->text() == text) return button;
    }
    return nullptr;
}

void click(QWidget* widget) {
    if (widget == nullptr) throw std::runtime_error("no widget to click");
    QTest::mouseClick(widget, Qt::LeftButton);
}

std::filesystem::path save_screenshot(QWidget& widget, const std::string& name) {
    const auto dir = platform::get_environment_variable("VELLORA_SCREENSHOT_DIR").value_or("screenshots");
    std::filesystem::create_directories(path_from_utf8(dir));
    const auto file = path_from_utf8(dir) / path_from_utf8(name + ".png");
    // Pending layout and paint events run first, so the picture shows the settled widget.
    QCoreApplication::processEvents();
    widget.grab().save(QString::fromStdString(path_to_utf8(file)), "PNG");
    return file;
}

}  // namespace vellora::testing
