#pragma once

// Small builders every part of the window uses: widgets take their named
// style through the "role" property, and most frames carry a layout with set
// margins.

#include <QFrame>
#include <QMargins>
#include <QString>

#include <string>

#include "gui/widgets/theme.h"

namespace vellora::gui {

inline QString qs(const std::string& utf8) { return QString::fromStdString(utf8); }

template <class Widget>
Widget* with_role(Widget* widget, const char* role, const char* font_role = nullptr) {
    widget->setProperty("role", role);
    if (font_role != nullptr) widget->setProperty("fontrole", font_role);
    return widget;
}

inline QFrame* frame(QWidget* parent, const char* role) {
    auto* f = with_role(new QFrame(parent), role);
    f->setFrameShape(QFrame::NoFrame);
    return f;
}

// A new layout of `widget` with these margins; `spacing` below 0 keeps the style's.
template <class Layout>
Layout* layout_on(QWidget* widget, QMargins margins, int spacing = -1) {
    auto* layout = new Layout(widget);
    layout->setContentsMargins(margins);
    if (spacing >= 0) layout->setSpacing(spacing);
    return layout;
}

}  // namespace vellora::gui
