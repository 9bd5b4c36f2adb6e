#include "gui/modern_app.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <utility>

#include <QApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QStyleFactory>
#include <QUrl>
#include <QVBoxLayout>

#include "device/diagnostics.h"
#include "gui/model/printers_model.h"
#include "gui/model/shell_model.h"
#include "gui/widgets/widget_helpers.h"
#include "platform/login_name.h"
#include "utils/config.h"
#include "utils/paths.h"

namespace vellora::gui {

// The hooks for real use. show_dialog, open_url and login_name are tested before each call in this
// class, so a caller supplying its own set may leave those empty.
ModernApp::Hooks ModernApp::system_hooks() {
    Hooks hooks;
    hooks.show_dialog = [](const Dialog& d, QWidget* parent) {
        const auto icon = d.kind == Dialog::Kind::information ? QMessageBox::Information
                          : d.kind == Dialog::Kind::warning   ? QMessageBox::Warning
                                                              : QMessageBox::Critical;
        // Over the main window and in its style, whichever window was active.
        QMessageBox box(icon, qs(d.title), qs(d.text), QMessageBox::Ok, parent);
        // Blocks the caller until the box is closed, while events go on being handled.
        box.exec();
    };
    hooks.print_test = [](const std::string& name) {
        DeliveryOutcome outcome;
        // The result comes back through the outcome pointer.
        vellora::print_test(name, &outcome);
        return outcome;
    };
    hooks.read_status = [](const PrinterRecord& printer) { return read_record_status(printer); };
    hooks.open_url = [](const std::string& url) { QDesktopServices::openUrl(QUrl(qs(url))); };
    hooks.login_name = [] { return platform::login_name(); };
    return hooks;
}

ModernApp::ModernApp(Hooks hooks, QWidget* parent) : QWidget(parent), hooks_(std::move(hooks)) {
    setWindowTitle(QStringLiteral("Vellora Dashboard - ASCII Universel"));
    resize(1000, 650);
    setMinimumSize(900, 600);
    fonts_ = load_fonts();
    current_page = PageId::dashboard;
    setup_layout();
    setup_styles();
    printers.clear();
    selected_printer_id.reset();
    if (const auto failure = config_load_error()) {
        report(load_failure_dialog(path_to_utf8(settings_paths().config_file), *failure));
    }
    refresh_printers();
    show_page(PageId::dashboard);
}

ModernApp::~ModernApp() {
    for (Worker& worker : workers_) worker.thread.join();
}

bool ModernApp::run_on_worker(std::function<void()> work) {
    join_finished_workers();
    auto finished = std::make_shared<std::atomic<bool>>(false);
    workers_.reserve(workers_.size() + 1);  // no throw between starting the thread and keeping it
    try {
        workers_.push_back({std::thread([work = std::move(work), finished] {
                                work();
                                *finished = true;
                            }),
                            finished});
        return true;
    } catch (const std::system_error& e) {
        logger().error(std::string("Impossible de lancer une tâche de fond: ") + e.what());
        return false;
    }
}

void ModernApp::join_finished_workers() {
    std::erase_if(workers_, [](Worker& worker) {
        if (!*worker.finished) return false;
        worker.thread.join();
        return true;
    });
}

void ModernApp::report(const Dialog& dialog) {
    if (!shown_) {
        pending_dialogs_.push_back(dialog);
        return;
    }
    if (hooks_.show_dialog) hooks_.show_dialog(dialog, this);
}

void ModernApp::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shown_) return;
    shown_ = true;
    // Once the window is up, so the boxes sit over it.
    for (auto& dialog : std::exchange(pending_dialogs_, {})) {
        QMetaObject::invokeMethod(
            this, [this, dialog] { report(dialog); }, Qt::QueuedConnection);
    }
}

// The file comes first: if saving fails, the settings in memory stay as they were and the user is
// told. On success each top-level key in changes replaces the whole value in memory.
bool ModernApp::save_changes(const Json& changes) {
    const SaveResult saved = save_config_changes(changes);
    if (!saved.saved) {
        report(save_failed_dialog(saved.error));
        return false;
    }
    for (const auto& [key, value] : changes.items()) config()[key] = value;
    return true;
}

bool ModernApp::refresh_printers() {
    try {
        PrinterListing listing = read_printers();
        spooler_error = std::move(listing.spooler_error);
        if (spooler_error) {
            report(printers_error_dialog(*spooler_error));
            return false;
        }
        printers = std::move(listing.printers);
        return true;
    } catch (const std::exception& e) {
        spooler_error = e.what();
        report(printers_error_dialog(e.what()));
        return false;
    }
}

void ModernApp::setup_styles() {
    // The plain flat theme when the toolkit has it; the native one otherwise.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(fusion);
    // Without this attribute a plain QWidget subclass does not paint the background its style
    // sheet gives it.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(style_sheet(fonts_));
}

void ModernApp::setup_layout() {
    auto* root = layout_on<QHBoxLayout>(this, {0, 0, 0, 0}, 0);
    auto* main_frame = frame(this, role::MAIN_FRAME);
    root->addWidget(main_frame);
    auto* main_layout = layout_on<QHBoxLayout>(main_frame, {0, 0, 0, 0}, 0);

    // Sidebar: 200 pixels whatever its contents.
    sidebar = frame(main_frame, role::SIDEBAR_FRAME);
    sidebar->setFixedWidth(200);
    main_layout->addWidget(sidebar);
    auto* side = layout_on<QVBoxLayout>(sidebar, {0, 0, 0, 0}, 0);

    auto* logo = frame(sidebar, role::SIDEBAR_FRAME);
    auto* logo_row = layout_on<QHBoxLayout>(logo, {10, 20, 10, 20}, 5);
    logo_row->addWidget(with_role(new QLabel(QStringLiteral("Vellora"), logo), role::TITLE_LABEL, fontrole::HEADING));
    auto* badge = with_role(new QLabel(QStringLiteral("ASCII"), logo), role::SECONDARY_LABEL, fontrole::SMALL);
    logo_row->addWidget(badge, 0, Qt::AlignVCenter);
    logo_row->addStretch();
    side->addWidget(logo);

    create_menu(side);

    auto* rule_holder = frame(sidebar, role::SIDEBAR_FRAME);
    auto* rule_layout = layout_on<QVBoxLayout>(rule_holder, {10, 10, 10, 10});
    rule_layout->addWidget(frame(rule_holder, role::SEPARATOR));
    side->addWidget(rule_holder);
    side->addStretch();

    auto* bottom = frame(sidebar, role::SIDEBAR_FRAME);
    auto* bottom_layout = layout_on<QVBoxLayout>(bottom, {10, 10, 10, 10});
    bottom_layout->addWidget(
        with_role(new QLabel(QStringLiteral("Version 1.0.0 - ASCII"), bottom), role::SECONDARY_LABEL), 0,
        Qt::AlignLeft);
    side->addWidget(bottom);

    // Content: header, then the page area.
    auto* content = frame(main_frame, role::MAIN_FRAME);
    main_layout->addWidget(content, 1);
    auto* content_layout = layout_on<QVBoxLayout>(content, {0, 0, 0, 0}, 0);

    auto* header = frame(content, role::MAIN_FRAME);
    auto* header_layout = layout_on<QVBoxLayout>(header, {30, 30, 30, 0}, 0);
    const auto login = hooks_.login_name ? hooks_.login_name() : std::nullopt;
    greeting_label = with_role(new QLabel(qs(greeting(login)), header), role::TITLE_LABEL);
    greeting_label->setWordWrap(true);
    header_layout->addWidget(greeting_label);
    auto* subtitle =
        with_role(new QLabel(QStringLiteral("voici votre tableau de bord d'impression ASCII universel."), header),
                  role::SECONDARY_LABEL, fontrole::SUBHEADING);
    subtitle->setWordWrap(true);
    header_layout->addWidget(subtitle);
    content_layout->addWidget(header);

    // A page taller than the window (cards wrapped onto more rows at the
    // minimum size) scrolls instead of being cut at the bottom.
    page_scroll = new QScrollArea(content);
    page_scroll->setObjectName(QStringLiteral("page_scroll"));
    page_scroll->setFrameShape(QFrame::NoFrame);
    page_scroll->setWidgetResizable(true);
    page_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    page_container = frame(page_scroll, role::MAIN_FRAME);
    // Pages go into this layout (begin_page).
    layout_on<QVBoxLayout>(page_container, {30, 20, 30, 20}, 0);
    page_scroll->setWidget(page_container);
    content_layout->addWidget(page_scroll, 1);
}

void ModernApp::create_menu(QVBoxLayout* sidebar_layout) {
    auto* menu = frame(sidebar, role::SIDEBAR_FRAME);
    auto* layout = layout_on<QVBoxLayout>(menu, {10, 5, 10, 5}, 10);
    for (const PageEntry& entry : page_table()) {
        auto* button = new QPushButton(QString::fromUtf8(entry.label), menu);
        with_role(button, entry.id == current_page ? role::ACTIVE_MENU_BUTTON : role::MENU_BUTTON);
        button->setFocusPolicy(Qt::NoFocus);
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QPushButton::clicked, this, [this, id = entry.id] { show_page(id); });
        layout->addWidget(button);
        menu_buttons[entry.id] = button;
    }
    sidebar_layout->addWidget(menu);
}

void ModernApp::update_menu_selection(PageId id) {
    for (auto& [page, button] : menu_buttons) {
        button->setProperty("role", page == id ? role::ACTIVE_MENU_BUTTON : role::MENU_BUTTON);
        // A changed property takes effect only after the style is applied again.
        button->style()->unpolish(button);
        button->style()->polish(button);
    }
    current_page = id;
}

void ModernApp::clear_page_container() {
    for (QWidget* child : page_container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) delete child;
}

void ModernApp::show_page(PageId id) {
    const PageEntry& entry = page_entry(id);
    update_menu_selection(id);
    clear_page_container();
    // In the page area before the page fills it: the log page's first scroll
    // position depends on it.
    auto* page = frame(page_container, role::MAIN_FRAME);
    page->setObjectName(QString::fromUtf8(entry.name) + QStringLiteral("_page"));
    page_container->layout()->addWidget(page);
    entry.factory(*this, page);
}

// Worked out from the settings at each call, so it follows a change made by save_changes.
std::string ModernApp::api_address() const { return api_url(config(), service_serves_https()); }

void ModernApp::open_browser() {
    if (hooks_.open_url) hooks_.open_url(api_address());
}

void centre_on_screen(QWidget& window) {
    QCoreApplication::processEvents();  // pending layout first
    const QScreen* screen = window.screen() != nullptr ? window.screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect area = screen->geometry();
    // On a 1920 by 1080 screen at the origin, a 1000 by 650 window goes to (460, 215). Adding
    // area.x() and area.y() matters for a second screen, whose origin is not zero.
    window.move(area.x() + area.width() / 2 - window.width() / 2, area.y() + area.height() / 2 - window.height() / 2);
}

int launch_config_gui(int argc, char** argv, const std::function<void(QWidget&)>& on_shown) {
    // Must exist before the first widget. The window, declared after it, is destroyed before it,
    // and closing the program therefore waits for running background tasks.
    QApplication app(argc, argv);
    ModernApp window;
    // Moved before it is shown, so the window does not jump on screen.
    centre_on_screen(window);
    window.show();
    // Runs before the main event loop starts; dialogs queued by the first show are delivered once
    // events are processed.
    if (on_shown) on_shown(window);
    return app.exec();
}

}  // namespace vellora::gui
