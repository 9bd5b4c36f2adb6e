#pragma once

// What the model hands the window to show: a message box, and what an action
// asks to save before it shows one.

#include <string>
#include <utility>

#include "base/json.h"

namespace vellora::gui {

struct Dialog {
    enum class Kind { information, warning, error };
    Kind kind = Kind::information;
    std::string title;
    std::string text;
    bool operator==(const Dialog&) const = default;
};

inline Dialog information_dialog(std::string title, std::string text) {
    return {Dialog::Kind::information, std::move(title), std::move(text)};
}
inline Dialog warning_dialog(std::string title, std::string text) {
    return {Dialog::Kind::warning, std::move(title), std::move(text)};
}
// Every error box has the same title.
inline Dialog error_dialog(std::string text) { return {Dialog::Kind::error, "Erreur", std::move(text)}; }

// What an action asks: `changes` (key -> new value; null when there is
// nothing to save) are saved first; the dialog shows only once they are on disk.
struct ActionOutcome {
    Dialog dialog;
    Json changes;
};

}  // namespace vellora::gui
