#pragma once

// The dashboard's palette, fonts and named styles, as one Qt style sheet.
// Widgets take a named style through the dynamic property "role" (and a label
// that names a font of its own through "fontrole").

#include <QFont>
#include <QString>

namespace vellora::gui {

inline constexpr const char* DARK_BG = "#1a1a2e";
inline constexpr const char* PRIMARY_COLOR = "#6c5ce7";
inline constexpr const char* SECONDARY_COLOR = "#4834d4";
inline constexpr const char* ACCENT_COLOR = "#a29bfe";
inline constexpr const char* TEXT_COLOR = "#ffffff";
inline constexpr const char* SECONDARY_TEXT = "#a0a0a0";
inline constexpr const char* CARD_BG = "#252541";
inline constexpr const char* CARD_ACTIVE = "#2f2f50";
inline constexpr const char* SUCCESS_COLOR = "#00b894";
inline constexpr const char* WARNING_COLOR = "#fdcb6e";
inline constexpr const char* ERROR_COLOR = "#e17055";

inline constexpr const char* FONT_FAMILY = "Segoe UI";

struct Fonts {
    QFont title;       // 24 bold
    QFont heading;     // 18 bold
    QFont subheading;  // 14 bold
    QFont normal;      // 10
    QFont small;       // 9
    QFont button;      // 10 bold
};

Fonts load_fonts();

// Values of the "role" property, one per named style.
namespace role {
inline constexpr const char* MAIN_FRAME = "main";
inline constexpr const char* CARD_FRAME = "card";
inline constexpr const char* SIDEBAR_FRAME = "sidebar";
inline constexpr const char* SECONDARY_BUTTON = "secondary";  // buttons; the primary style needs no role
inline constexpr const char* MENU_BUTTON = "menu";
inline constexpr const char* ACTIVE_MENU_BUTTON = "menu-active";
inline constexpr const char* TITLE_LABEL = "title";
inline constexpr const char* HEADING_LABEL = "heading";
inline constexpr const char* SUBHEADING_LABEL = "subheading";
inline constexpr const char* CARD_LABEL = "card";
inline constexpr const char* SECONDARY_LABEL = "secondary";
inline constexpr const char* ERROR_LABEL = "error";      // what failed, said on the page
inline constexpr const char* WARNING_LABEL = "warning";  // a setting that puts the machine at risk
inline constexpr const char* SEPARATOR = "separator";
}  // namespace role

// Values of "fontrole": a label's own font, which wins over its style's.
namespace fontrole {
inline constexpr const char* HEADING = "heading";
inline constexpr const char* SUBHEADING = "subheading";
inline constexpr const char* NORMAL = "normal";
inline constexpr const char* SMALL = "small";
}  // namespace fontrole

// Every named style, for the top-level window (its children and its dialogs inherit it).
QString style_sheet(const Fonts& fonts);

}  // namespace vellora::gui
