// One start of a window for bench_dashboard_start: "dashboard" starts the
// dashboard program's own entry, "bare" an empty QWidget of the same size
// started the same way. At the first painted frame it prints the monotonic
// clock and its resident memory on one line, then quits.
#include <time.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "gui/gui_main.h"
#include "gui/modern_app.h"

namespace {

long resident_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

long long monotonic_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// Reports once, right after the window's first paint event has been handled.
class FirstPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            QTimer::singleShot(0, [] {
                std::printf("first_paint_ns=%lld rss_kib=%ld\n", monotonic_ns(), resident_kib());
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool seen_ = false;
};

void watch(QWidget& window) {
    static FirstPaint filter;
    window.installEventFilter(&filter);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "bare") == 0) {
        QApplication app(argc, argv);
        QWidget window;
        window.resize(1000, 650);
        vellora::gui::centre_on_screen(window);
        window.show();
        watch(window);
        return app.exec();
    }
    return vellora::gui::gui_main(argc, argv, watch);
}
