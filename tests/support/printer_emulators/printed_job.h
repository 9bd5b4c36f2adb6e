#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// What a printer would put on paper for a job, as the emulators read it back:
// the same shape for every command language, so one test can read the jobs of
// every profile.
namespace vellora::testing {

// In the order of the alignment commands' n (0, 1, 2).
enum class Align { left, center, right };

// Characters printed with the same style.
struct TextRun {
    std::string text;  // UTF-8
    bool bold = false;
    int width = 1;  // character width and height multipliers
    int height = 1;
    bool operator==(const TextRun&) const = default;
};

struct PrintedLine {
    Align align = Align::left;
    std::vector<TextRun> runs;  // none: a blank line
    std::string text() const;
    // Character cells the line takes: each character times its width.
    int columns() const;
};

// A picture as printed: scaling applied, one byte per dot (1 = black).
struct Picture {
    int width = 0;
    int height = 0;
    Align align = Align::left;
    std::vector<std::uint8_t> dots;
    bool dot(int x, int y) const {
        return dots[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] != 0;
    }
};

enum class CutKind { full, partial };
struct Cut {
    CutKind kind = CutKind::full;
    bool operator==(const Cut&) const = default;
};

// Drawer 1 (connector pin 2) or 2 (pin 5); -1 where the printer uses a
// fixed pulse of its own.
struct DrawerPulse {
    int drawer = 1;
    int on_ms = -1;
    int off_ms = -1;
    bool operator==(const DrawerPulse&) const = default;
};

// A QR code or barcode the printer draws from its data.
struct PrintedCode {
    enum Kind { qr, barcode } kind = qr;
    int symbology = 0;  // the barcode system byte of the command
    std::string data;
    Align align = Align::left;
};

using PrintedItem = std::variant<PrintedLine, Picture, Cut, DrawerPulse, PrintedCode>;

struct PrintedJob {
    std::vector<PrintedItem> items;  // in paper order
    // What the printer would not do as the bytes mean: unknown commands,
    // bytes its table has no character for, cut-off commands, ignored data.
    // Each begins with the byte offset ("@12 ...").
    std::vector<std::string> faults;

    template <class T>
    std::vector<T> all() const {
        std::vector<T> found;
        for (const PrintedItem& item : items)
            if (const T* one = std::get_if<T>(&item)) found.push_back(*one);
        return found;
    }
    std::vector<PrintedLine> lines() const { return all<PrintedLine>(); }
    std::vector<Picture> pictures() const { return all<Picture>(); }
    std::vector<Cut> cuts() const { return all<Cut>(); }
    // The text of every line, blank lines as "".
    std::vector<std::string> texts() const;
};

// Failure messages show these as the describe lines below do.
void PrintTo(Align align, std::ostream* out);
void PrintTo(const TextRun& run, std::ostream* out);
void PrintTo(const Cut& cut, std::ostream* out);
void PrintTo(const DrawerPulse& pulse, std::ostream* out);

// One line per item and per fault, for failure messages:
// "center bold x2 | Le Comptoir", "picture 40x12 center", "cut full".
std::string describe(const PrintedJob& job);
inline void PrintTo(const PrintedJob& job, std::ostream* out) { *out << describe(job); }

// The line and style state that text commands change, shared by the readers
// of the text languages. Alignment is taken when a line's first character
// arrives, as printers apply it at the start of a line.
class PaperWriter {
public:
    explicit PaperWriter(PrintedJob& job) : job_(job) {}

    Align align = Align::left;
    bool bold = false;
    int width = 1;
    int height = 1;

    void reset_style();
    bool at_line_start() const { return !pending_; }
    void text(std::string_view utf8);
    // LF: prints the pending line, or a blank line when none is pending.
    void line_feed();
    // Prints the pending line and feeds n lines in all (n line feeds).
    void feed_lines(int n);
    // Prints the pending line if there is one (a feed by dots, a cut).
    void end_line();
    // Drops the pending line unprinted (a cancel command).
    void drop_line() { pending_.reset(); }
    // Ends the pending line first: pictures, codes, cuts and pulses come
    // after what was printed before them.
    void add(PrintedItem item);

    void fault(std::size_t offset, std::string_view what);

private:
    PrintedJob& job_;
    std::optional<PrintedLine> pending_;
};

}  // namespace vellora::testing
