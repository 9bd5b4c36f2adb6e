#pragma once

// Shared by the window tests: one QApplication for the test program, dialogs
// captured instead of shown, and screenshots written into the build folder.

#include <QApplication>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <QWidget>

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <vector>

#include "gui/modern_app.h"

namespace vellora::testing {

// The application object, made on first use (offscreen unless QT_QPA_PLATFORM says otherwise).
QApplication& test_application();

// Collects the dialogs the window asks for, in order.
struct DialogLog {
    std::vector<gui::Dialog> dialogs;
    std::vector<QWidget*> parents;                      // the window each one was shown over
    std::function<void(const gui::Dialog&)> on_dialog;  // runs as each dialog would show
    std::function<void(const gui::Dialog&, QWidget*)> hook() {
        return [this](const gui::Dialog& d, QWidget* parent) {
            dialogs.push_back(d);
            parents.push_back(parent);
            if (on_dialog) on_dialog(d);
        };
    }
};

// Hooks with captured dialogs and no browser; the printer test is the real one
// unless `print` is given, whose true stands for a ticket known to have come out.
gui::ModernApp::Hooks test_hooks(DialogLog& log, std::function<bool(const std::string&)> print = {});

// Processes events until `done` or the time-out; returns `done()`.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(20));

// The button with that text inside `parent`, or null.
QPushButton* find_button(QWidget& parent, const QString& text);
void click(QWidget* widget);

// Writes `widget` as PNG into the screenshot folder; returns the file.
std::filesystem::path save_screenshot(QWidget& widget, const std::string& name);

}  // namespace vellora::testing
