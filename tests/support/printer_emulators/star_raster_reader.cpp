#include "support/printer_emulators/star_raster_reader.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "support/printer_emulators/job_reader.h"

namespace vellora::testing {

namespace {

using namespace control;

// What ESC FF does with the page: the end-of-job (EOT) and form-feed modes.
constexpr int CUT_FEED_FULL = 9;
constexpr int FORM_FEED_ONLY = 1;

class StarRasterReader : public JobReader {
public:
    StarRasterReader(std::string_view job, const StarRasterPrinter& printer) : JobReader(job, {}), printer_(printer) {}

private:
    void command(unsigned char b) override {
        if (b == ESC) {
            esc();
        } else if (raster_ && (b == 'b' || b == 'k')) {
            row(b == 'b');
        } else {
            not_printed();
        }
    }

    // Bytes up to the next ESC print nothing on a raster printer.
    void not_printed() {
        std::size_t count = 1;
        while (in_.peek() && *in_.peek() != ESC && !(raster_ && (*in_.peek() == 'b' || *in_.peek() == 'k'))) {
            in_.next();
            ++count;
        }
        fault(std::to_string(count) + " bytes not printed" + (raster_ ? "" : " (outside raster mode)"));
    }

    void esc() {
        const auto c = arg("ESC");
        if (!c) return;
        if (*c == '*') {
            raster_command();
        } else if (*c == FF) {
            const auto n = arg("ESC FF");
            if (!n) return;
            if (*n == EOT || *n == NUL) {
                end_page(*n == EOT ? eot_mode_ : ff_mode_);
            } else {
                fault("ESC FF " + byte_hex(*n));
            }
        } else if (*c == BEL) {
            if (const auto bytes = args("ESC BEL", 2)) {
                pulse_on_ms_ = 10 * static_cast<unsigned char>((*bytes)[0]);
                pulse_off_ms_ = 10 * static_cast<unsigned char>((*bytes)[1]);
            }
        } else if (*c == RS) {
            args("ESC RS", 2);  // ASB, density, speed
        } else if (*c == ACK) {
            arg("ESC ACK");  // status
        } else {
            fault("ESC " + byte_hex(*c) + ": no such raster command");
        }
    }

    // ESC * r X, most with an ASCII decimal number and NUL.
    void raster_command() {
        const auto r = arg("ESC *");
        if (!r) return;
        if (*r != 'r') {
            fault("ESC * " + byte_hex(*r));
            return;
        }
        const auto x = arg("ESC * r");
        if (!x) return;
        switch (*x) {
            case 'R': reset(); return;
            case 'A':
                reset();
                raster_ = true;
                return;
            case 'B':
                if (!rows_.empty() || or_row_) end_page(eot_mode_);
                raster_ = false;
                return;
            case 'P':
            case 'Q': number("ESC * r " + std::string(1, static_cast<char>(*x))); return;
            case 'E':
                if (const auto n = number("ESC * r E")) eot_mode_ = *n;
                return;
            case 'F':
                if (const auto n = number("ESC * r F")) ff_mode_ = *n;
                return;
            case 'm':
                if (const auto side = arg("ESC * r m"); side && *side == 'l') {
                    if (const auto n = number("ESC * r m l")) left_margin_ = *n * 8;
                } else if (side) {
                    fault("ESC * r m " + byte_hex(*side));
                }
                return;
            case 'Y':
                if (const auto n = number("ESC * r Y")) {
                    for (int i = 0; i < *n; ++i) add_row({});
                }
                return;
            case 'D':
                if (const auto n = number("ESC * r D")) {
                    if (*n & 1) paper_.add(DrawerPulse{1, pulse_on_ms_, pulse_off_ms_});
                    if (*n & 2) paper_.add(DrawerPulse{2, 200, -1});
                    if (*n < 1 || *n > 3) fault("ESC * r D " + std::to_string(*n));
                }
                return;
            default: fault("ESC * r " + byte_hex(*x)); return;
        }
    }

    // The digits up to NUL ("13" is 31 33 00).
    std::optional<int> number(const std::string& command) {
        const auto digits = in_.until('\0');
        if (!digits) {
            fault(command + " without NUL");
            return std::nullopt;
        }
        if (digits->empty() || digits->size() > 6 ||
            !std::all_of(digits->begin(), digits->end(), [](char c) { return c >= '0' && c <= '9'; })) {
            fault(command + " with no decimal number");
            return std::nullopt;
        }
        return std::stoi(std::string(*digits));
    }

    void reset() {
        eot_mode_ = CUT_FEED_FULL;  // the default on printers with a cutter
        ff_mode_ = FORM_FEED_ONLY;
        left_margin_ = 0;
    }

    // b n1 n2 and n1 + 256 n2 bytes: one dot row, then a feed. k: the same
    // dots ORed into the next row, without a feed.
    void row(bool feed) {
        const auto length = count16(feed ? "b" : "k");
        if (!length) return;
        const auto data = args(feed ? "b data" : "k data", *length);
        if (!data) return;
        std::vector<std::uint8_t> dots(static_cast<std::size_t>(left_margin_) + *length * 8);
        for (std::size_t x = 0; x < *length * 8; ++x) dots[left_margin_ + x] = packed_dot(*data, x);
        if (dots.size() > static_cast<std::size_t>(printer_.print_width_dots)) {
            fault("row past the print area: " + std::to_string(dots.size() - printer_.print_width_dots) +
                  " dots dropped");
            dots.resize(static_cast<std::size_t>(printer_.print_width_dots));
        }
        if (!or_row_) or_row_.emplace();
        if (or_row_->size() < dots.size()) or_row_->resize(dots.size());
        for (std::size_t x = 0; x < dots.size(); ++x) (*or_row_)[x] |= dots[x];
        if (feed) add_row({});
    }

    // A fed row: what k rows left, ORed with `dots`.
    void add_row(std::vector<std::uint8_t> dots) {
        if (or_row_) {
            if (dots.size() < or_row_->size()) dots.resize(or_row_->size());
            for (std::size_t x = 0; x < or_row_->size(); ++x) dots[x] |= (*or_row_)[x];
            or_row_.reset();
        }
        rows_.push_back(std::move(dots));
    }

    void end_page(int mode) {
        if (or_row_) add_row({});
        if (!rows_.empty()) {
            std::size_t width = 0;
            for (const auto& dots : rows_) width = std::max(width, dots.size());
            Picture picture{static_cast<int>(width), static_cast<int>(rows_.size()), Align::left, {}};
            for (auto& dots : rows_) {
                dots.resize(width);
                picture.dots.insert(picture.dots.end(), dots.begin(), dots.end());
            }
            paper_.add(std::move(picture));
            rows_.clear();
        }
        switch (mode) {
            case 8:
            case 9: paper_.add(Cut{CutKind::full}); return;
            case 12:
            case 13: paper_.add(Cut{CutKind::partial}); return;
            case 1:
            case 2:
            case 3: return;  // feeds only, or to the tear bar
            default: fault("page end mode " + std::to_string(mode) + " not read"); return;
        }
    }

    const StarRasterPrinter& printer_;
    bool raster_ = false;
    int eot_mode_ = CUT_FEED_FULL;
    int ff_mode_ = FORM_FEED_ONLY;
    int left_margin_ = 0;  // dots
    int pulse_on_ms_ = 200;
    int pulse_off_ms_ = 200;
    std::vector<std::vector<std::uint8_t>> rows_;
    std::optional<std::vector<std::uint8_t>> or_row_;
};

}  // namespace

PrintedJob read_star_raster(std::string_view job, const StarRasterPrinter& printer) {
    return StarRasterReader(job, printer).read();
}

}  // namespace vellora::testing
