#pragma once

#include <optional>
#include <string_view>

namespace vellora {

// The paper widths of receipt printers. Requests, settings and the printer
// list name them by text ("58mm", "80mm"); inside, a width is this.
enum class Paper { mm58, mm80 };

// Wherever no width is known.
inline constexpr Paper DEFAULT_PAPER = Paper::mm58;

// What the lines and pictures of a width are made of.
struct PaperGeometry {
    int columns;        // Font A characters per line
    int article_width;  // the item lines' article column (an item line takes it and 19 more)
    int dots;           // printable width of a picture, at 8 dots per mm
    int logo_dots;      // a logo's width when its section gives none
    bool operator==(const PaperGeometry&) const = default;
};

constexpr PaperGeometry paper_geometry(Paper paper) {
    return paper == Paper::mm80 ? PaperGeometry{48, 24, 576, 512} : PaperGeometry{32, 13, 384, 300};
}

constexpr std::string_view paper_name(Paper paper) { return paper == Paper::mm80 ? "80mm" : "58mm"; }

// One of the two names exactly, or nothing.
constexpr std::optional<Paper> paper_named(std::string_view text) {
    if (text == paper_name(Paper::mm58)) return Paper::mm58;
    if (text == paper_name(Paper::mm80)) return Paper::mm80;
    return std::nullopt;
}

// A width text as the layouts read it: exactly "80mm" is 80 mm paper, any
// other text 58 mm.
constexpr Paper paper_of(std::string_view text) { return text == paper_name(Paper::mm80) ? Paper::mm80 : Paper::mm58; }

}  // namespace vellora
