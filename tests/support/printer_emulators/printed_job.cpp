#include "support/printer_emulators/printed_job.h"

#include <sstream>

namespace vellora::testing {

namespace {

int code_points(std::string_view utf8) {
    int count = 0;
    for (const char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    return count;
}

const char* align_name(Align align) {
    switch (align) {
        case Align::left: return "left";
        case Align::center: return "center";
        case Align::right: return "right";
    }
    return "?";
}

struct Describe {
    std::ostringstream& out;

    void operator()(const PrintedLine& line) const {
        out << align_name(line.align);
        for (const TextRun& run : line.runs) {
            out << " |";
            if (run.bold) out << " bold";
            if (run.width != 1 || run.height != 1) out << " " << run.width << "x" << run.height;
            out << " " << run.text;
        }
    }
    void operator()(const Picture& picture) const {
        out << "picture " << picture.width << "x" << picture.height << " " << align_name(picture.align);
    }
    void operator()(const Cut& cut) const { out << (cut.kind == CutKind::full ? "cut full" : "cut partial"); }
    void operator()(const DrawerPulse& pulse) const {
        out << "drawer " << pulse.drawer << " " << pulse.on_ms << "/" << pulse.off_ms << " ms";
    }
    void operator()(const PrintedCode& code) const {
        out << (code.kind == PrintedCode::qr ? "qr " : "barcode ") << code.symbology << " " << code.data;
    }
};

}  // namespace

std::string PrintedLine::text() const {
    std::string joined;
    for (const TextRun& run : runs) joined += run.text;
    return joined;
}

int PrintedLine::columns() const {
    int cells = 0;
    for (const TextRun& run : runs) cells += code_points(run.text) * run.width;
    return cells;
}

std::vector<std::string> PrintedJob::texts() const {
    std::vector<std::string> found;
    for (const PrintedLine& line : lines()) found.push_back(line.text());
    return found;
}

void PrintTo(Align align, std::ostream* out) { *out << align_name(align); }

void PrintTo(const TextRun& run, std::ostream* out) {
    *out << "\"" << run.text << "\"" << (run.bold ? " bold " : " ") << run.width << "x" << run.height;
}

void PrintTo(const Cut& cut, std::ostream* out) {
    std::ostringstream text;
    Describe{text}(cut);
    *out << text.str();
}

void PrintTo(const DrawerPulse& pulse, std::ostream* out) {
    std::ostringstream text;
    Describe{text}(pulse);
    *out << text.str();
}

std::string describe(const PrintedJob& job) {
    std::ostringstream out;
    for (const PrintedItem& item : job.items) {
        std::visit(Describe{out}, item);
        out << "\n";
    }
    for (const std::string& fault : job.faults) out << "! " << fault << "\n";
    return out.str();
}

void PaperWriter::reset_style() {
    align = Align::left;
    bold = false;
    width = 1;
    height = 1;
}

void PaperWriter::text(std::string_view utf8) {
    if (!pending_) pending_ = PrintedLine{align, {}};
    std::vector<TextRun>& runs = pending_->runs;
    if (runs.empty() || runs.back().bold != bold || runs.back().width != width || runs.back().height != height)
        runs.push_back(TextRun{"", bold, width, height});
    runs.back().text += utf8;
}

void PaperWriter::line_feed() {
    job_.items.emplace_back(pending_ ? std::move(*pending_) : PrintedLine{align, {}});
    pending_.reset();
}

void PaperWriter::feed_lines(int n) {
    for (int i = 0; i < n; ++i) line_feed();
}

void PaperWriter::end_line() {
    if (pending_) line_feed();
}

void PaperWriter::add(PrintedItem item) {
    end_line();
    job_.items.push_back(std::move(item));
}

void PaperWriter::fault(std::size_t offset, std::string_view what) {
    job_.faults.push_back("@" + std::to_string(offset) + " " + std::string(what));
}

}  // namespace vellora::testing
