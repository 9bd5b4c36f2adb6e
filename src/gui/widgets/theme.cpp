#include "gui/widgets/theme.h"

namespace vellora::gui {

namespace {

QFont make_font(int points, bool bold) {
    QFont font(FONT_FAMILY, points, bold ? QFont::Bold : QFont::Normal);
    return font;
}

// "font-size: 24pt; font-weight: bold;" for one of the fonts.
QString css(const QFont& font) {
    return QStringLiteral("font-family: \"%1\"; font-size: %2pt; font-weight: %3;")
        .arg(font.family())
        .arg(font.pointSize())
        .arg(font.bold() ? QStringLiteral("bold") : QStringLiteral("normal"));
}

}  // namespace

Fonts load_fonts() {
    return {make_font(24, true),  make_font(18, true), make_font(14, true),
            make_font(10, false), make_font(9, false), make_font(10, true)};
}

QString style_sheet(const Fonts& f) {
    // Rules later in the sheet win over earlier ones of the same weight, so a
    // style that extends another comes after it, and "fontrole" comes last.
    QString sheet = QStringLiteral(R"(
/* Window default style */
QWidget { background-color: DARK_BG; color: TEXT_COLOR; selection-background-color: PRIMARY_COLOR;
          selection-color: TEXT_COLOR; border: 0px; NORMAL_FONT }
QWidget:focus { outline: none; }
QFrame[role="main"], QFrame[role="sidebar"] { background-color: DARK_BG; }
QFrame[role="card"] { background-color: CARD_BG; border: 0px; }
QFrame[role="separator"] { background-color: SECONDARY_TEXT; min-height: 1px; max-height: 1px; }

/* Buttons: primary, secondary, menu, active menu */
QPushButton { background-color: PRIMARY_COLOR; color: TEXT_COLOR; border: 0px; padding: 8px; BUTTON_FONT }
QPushButton:hover, QPushButton:pressed { background-color: SECONDARY_COLOR; }
QPushButton[role="secondary"] { background-color: CARD_BG; }
QPushButton[role="secondary"]:hover, QPushButton[role="secondary"]:pressed { background-color: CARD_ACTIVE; }
QPushButton[role="menu"] { background-color: DARK_BG; color: SECONDARY_TEXT; padding: 10px; NORMAL_FONT }
QPushButton[role="menu"]:hover, QPushButton[role="menu"]:pressed { background-color: DARK_BG; color: TEXT_COLOR; }
QPushButton[role="menu-active"] { background-color: DARK_BG; color: TEXT_COLOR; padding: 10px; NORMAL_FONT }
QPushButton[role="menu-active"]:hover, QPushButton[role="menu-active"]:pressed { background-color: DARK_BG; }

/* Labels */
QLabel { background-color: DARK_BG; color: TEXT_COLOR; NORMAL_FONT }
QLabel[role="title"] { TITLE_FONT }
QLabel[role="heading"] { HEADING_FONT }
QLabel[role="subheading"] { SUBHEADING_FONT }
QLabel[role="card"] { background-color: CARD_BG; }
QLabel[role="secondary"] { color: SECONDARY_TEXT; }
QLabel[role="error"] { color: ERROR_COLOR; }
QLabel[role="warning"] { background-color: CARD_BG; color: WARNING_COLOR; }
QLabel[fontrole="heading"] { HEADING_FONT }
QLabel[fontrole="subheading"] { SUBHEADING_FONT }
QLabel[fontrole="normal"] { NORMAL_FONT }
QLabel[fontrole="small"] { SMALL_FONT }

/* Text fields: a thin border so they read as fields on the card */
QLineEdit { background-color: CARD_BG; color: TEXT_COLOR; border: 1px solid SECONDARY_TEXT; padding: 7px; }
QLineEdit:focus { border: 1px solid PRIMARY_COLOR; }
QPlainTextEdit { background-color: CARD_BG; color: TEXT_COLOR; border: 0px; NORMAL_FONT }

/* Printers table */
QTreeWidget { background-color: CARD_BG; alternate-background-color: CARD_BG; color: TEXT_COLOR; border: 0px;
              NORMAL_FONT }
/* Items take the table's colour unless they name one (the printer state) */
QTreeWidget::item { background-color: CARD_BG; padding: 3px 0px; }
QTreeWidget::item:selected { background-color: PRIMARY_COLOR; color: TEXT_COLOR; }
QHeaderView { background-color: CARD_ACTIVE; }
QHeaderView::section { background-color: CARD_ACTIVE; color: TEXT_COLOR; border: 0px; padding: 4px 6px;
                       SUBHEADING_FONT }

/* Encoding list */
QComboBox { background-color: CARD_BG; color: TEXT_COLOR; border: 1px solid SECONDARY_TEXT; padding: 5px 7px;
            selection-background-color: PRIMARY_COLOR; }
QComboBox::drop-down { background-color: CARD_BG; border: 0px; width: 18px; }
QComboBox::down-arrow { width: 0px; height: 0px; border-left: 5px solid CARD_BG; border-right: 5px solid CARD_BG;
                        border-top: 6px solid TEXT_COLOR; }
QComboBox QAbstractItemView { background-color: CARD_BG; color: TEXT_COLOR; selection-background-color: PRIMARY_COLOR;
                              selection-color: TEXT_COLOR; }

/* Scroll bars: trough in the window colour */
QScrollBar:vertical { background-color: DARK_BG; width: 10px; margin: 0px; }
QScrollBar:horizontal { background-color: DARK_BG; height: 10px; margin: 0px; }
QScrollBar::handle { background-color: CARD_ACTIVE; min-height: 24px; min-width: 24px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; }
QScrollBar::add-page, QScrollBar::sub-page { background-color: DARK_BG; }

/* Progress bar of the test window */
QProgressBar { background-color: CARD_BG; border: 0px; max-height: 14px; color: transparent; }
QProgressBar::chunk { background-color: PRIMARY_COLOR; }
)");
    const std::pair<const char*, QString> values[] = {
        {"DARK_BG", DARK_BG},
        {"PRIMARY_COLOR", PRIMARY_COLOR},
        {"SECONDARY_COLOR", SECONDARY_COLOR},
        {"SECONDARY_TEXT", SECONDARY_TEXT},
        {"TEXT_COLOR", TEXT_COLOR},
        {"CARD_BG", CARD_BG},
        {"CARD_ACTIVE", CARD_ACTIVE},
        {"ERROR_COLOR", ERROR_COLOR},
        {"WARNING_COLOR", WARNING_COLOR},
        {"TITLE_FONT", css(f.title)},
        {"SUBHEADING_FONT", css(f.subheading)},
        {"HEADING_FONT", css(f.heading)},
        {"NORMAL_FONT", css(f.normal)},
        {"SMALL_FONT", css(f.small)},
        {"BUTTON_FONT", css(f.button)},
    };
    // SECONDARY_TEXT before TEXT_COLOR, SUBHEADING before HEADING: no name is a part of one replaced earlier.
    for (const auto& [name, value] : values) sheet.replace(QLatin1String(name), value);
    return sheet;
}

}  // namespace vellora::gui
