// The Star Line encoder on composed receipts, read back by the printer
// emulators (never by our encoders): the Star printer prints what the
// ESC/POS printer prints for the same job.
#include "escpos/star_line_encoder.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "device/printer_profiles.h"
#include "escpos/byte_hex.h"
#include "support/printer_emulators/code_tables.h"
#include "support/printer_emulators/escpos_reader.h"
#include "support/printer_emulators/star_line_reader.h"
#include "support/star_receipts.h"

namespace vellora {
namespace {

using namespace testing;
using namespace std::literals;

const PrinterProfile& star_line() { return *find_printer_profile("star-line"); }

StarLineJob encode(std::string_view job, const PrinterProfile& printer = star_line(), Paper paper = Paper::mm80) {
    return star_line_job(job, generic_profile().code_pages, printer, paper);
}

// A picture's dots as printed across the paper: placed by its alignment.
std::vector<std::string> placed_rows(const Picture& picture, int paper_dots) {
    const int x0 = picture.align == Align::center  ? std::max(0, (paper_dots - picture.width) / 2)
                   : picture.align == Align::right ? std::max(0, paper_dots - picture.width)
                                                   : 0;
    std::vector<std::string> rows;
    for (int y = 0; y < picture.height; ++y) {
        std::string row(static_cast<std::size_t>(paper_dots), '.');
        for (int x = 0; x < picture.width && x0 + x < paper_dots; ++x)
            if (picture.dot(x, y)) row[static_cast<std::size_t>(x0 + x)] = '#';
        rows.push_back(std::move(row));
    }
    return rows;
}

// ESC/POS's GS k system byte as Star's ESC b n1 (Epson's table and Star's).
int star_system(int escpos_system) {
    switch (escpos_system) {
        case 65: return 1;  // UPC-A
        case 68: return 2;  // EAN-8
        case 67: return 3;  // EAN-13
        case 69: return 4;  // Code 39
        case 70: return 5;  // ITF
        case 73: return 6;  // Code 128
        default: return -1;
    }
}

// What a job put on paper, in terms both languages share: text lines as
// they print; each run of pictures as its rows with ink, placed across the
// paper (Star prints pictures in 24-row bands, blank ones only fed); the
// cuts at each place as one, full if one is; codes by Star's system numbers
// and their data (Code 128 without ESC/POS's code set prefix); drawer 2 by
// its number only (Star's pulse there is fixed).
std::vector<std::string> paper_view(const PrintedJob& job, int paper_dots, bool escpos) {
    std::vector<std::string> view;
    std::vector<std::string> ink;
    std::optional<Cut> cut;
    const auto flush = [&] {
        if (!ink.empty()) {
            std::string joined;
            for (const std::string& row : ink) joined += row;
            view.push_back("picture, " + std::to_string(ink.size()) + " rows with ink, " +
                           std::to_string(std::hash<std::string>{}(joined)));
            ink.clear();
        }
        if (cut) view.push_back(cut->kind == CutKind::full ? "cut full" : "cut partial");
        cut.reset();
    };
    for (const PrintedItem& item : job.items) {
        if (const auto* picture = std::get_if<Picture>(&item)) {
            if (cut) flush();
            for (std::string& row : placed_rows(*picture, paper_dots))
                if (row.find('#') != std::string::npos) ink.push_back(std::move(row));
            continue;
        }
        if (const auto* one = std::get_if<Cut>(&item)) {
            if (!ink.empty()) flush();
            if (!cut || one->kind == CutKind::full) cut = *one;
            continue;
        }
        flush();
        if (const auto* code = std::get_if<PrintedCode>(&item)) {
            std::string data = code->data;
            if (escpos && code->symbology == 73 && data.starts_with("{B")) data = data.substr(2);
            const int system =
                escpos && code->kind == PrintedCode::barcode ? star_system(code->symbology) : code->symbology;
            std::ostringstream text;
            text << (code->kind == PrintedCode::qr ? "qr " : "barcode " + std::to_string(system) + " ") << data << " ";
            PrintTo(code->align, &text);
            view.push_back(text.str());
        } else if (const auto* pulse = std::get_if<DrawerPulse>(&item); pulse && pulse->drawer == 2) {
            view.push_back("drawer 2");
        } else {
            view.push_back(describe(PrintedJob{{item}, {}}));
        }
    }
    flush();
    return view;
}

// The bytes of a Star Line job outside picture, QR and barcode data.
std::string commands_of(std::string_view star) {
    std::string commands;
    for (std::size_t i = 0; i < star.size();) {
        const std::string_view rest = star.substr(i);
        if (rest.starts_with("\x1bk") && rest.size() >= 4) {
            i += 4 + static_cast<unsigned char>(rest[2]) * 24u;
        } else if (rest.starts_with("\x1b\x1dyD1\x00"sv) && rest.size() >= 8) {
            i += 8 + static_cast<unsigned char>(rest[6]) + 256u * static_cast<unsigned char>(rest[7]);
        } else if (rest.starts_with("\x1b"
                                    "b")) {
            i = std::min(star.size(), star.find('\x1e', i) + 1);
        } else {
            commands += star[i++];
        }
    }
    return commands;
}

// ESC/POS commands our jobs send and Star Line Mode reads otherwise: GS
// leads no Star command, ESC a feeds, ESC t takes two bytes, ESC ! and ESC p
// are none.
std::vector<std::string> escpos_commands_in(std::string_view commands) {
    std::vector<std::string> found;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        if (commands[i] == '\x1d' && (i == 0 || commands[i - 1] != '\x1b'))
            found.push_back("GS at " + std::to_string(i));
        if (commands[i] == '\x1b' && i + 1 < commands.size() &&
            std::string_view("at!p").find(commands[i + 1]) != std::string_view::npos)
            found.push_back("ESC " + std::string(1, commands[i + 1]) + " at " + std::to_string(i));
    }
    return found;
}

class StarLineReceipt : public ::testing::TestWithParam<StarReceipt> {};

TEST_P(StarLineReceipt, PrintsWhatTheEscPosPrinterPrints) {
    const StarReceipt& receipt = GetParam();
    const int dots = print_width(star_line(), receipt.paper).dots;
    const PrintedJob escpos = read_escpos(receipt.job, {PC858_AT_14_NUMBERING});
    ASSERT_TRUE(escpos.faults.empty()) << describe(escpos);

    const StarLineJob star = encode(receipt.job, star_line(), receipt.paper);
    EXPECT_EQ(star.dropped_units, 0);
    const PrintedJob printed = read_star_line(star.bytes);
    EXPECT_TRUE(printed.faults.empty()) << describe(printed);
    EXPECT_EQ(paper_view(printed, dots, false), paper_view(escpos, dots, true));
    EXPECT_EQ(escpos_commands_in(commands_of(star.bytes)), std::vector<std::string>{});

    // The French text reads back exactly (accents through Star's table 4).
    const std::vector<std::string> texts = printed.texts();
    EXPECT_EQ(texts, escpos.texts());
    // Every one of these jobs ends with its cut (after a cut section, and a
    // line feed): Star's ends with the profile's feed and full cut.
    std::string_view end = star.bytes;
    while (end.ends_with('\n')) end.remove_suffix(1);
    EXPECT_TRUE(end.ends_with(star_line().cut)) << hex(end.substr(end.size() - 8));
    ASSERT_FALSE(printed.cuts().empty());
    EXPECT_EQ(printed.cuts().back(), Cut{CutKind::full});
}

INSTANTIATE_TEST_SUITE_P(Receipts, StarLineReceipt, ::testing::ValuesIn(star_receipts()),
                         [](const auto& info) { return info.param.name; });

// Units written by hand, and Star's bytes for them from its Line Mode
// manual; what has no Star counterpart is left out and counted.
TEST(StarLineEncoder, UnitsInStarsWords) {
    const struct {
        const char* what;
        std::string_view job;
        std::string_view star;
        int dropped;
    } cases[] = {
        {"init, PC858 by Star's number, feed", "\x1b@\x1bt\x0e\x1b\x64\x02"sv, "\x1b@\x1b\x1dt\x04\n\n"sv, 0},
        {"PC850, which Star lacks, as PC858", "\x1bt\x02"sv, "\x1b\x1dt\x04"sv, 0},
        {"a table the job's numbering lacks", "\x1bt\x07"sv, ""sv, 1},
        {"centred bold double text", "\x1b\x61\x01\x1b!\x18Menu\n\x1b!\x00"sv,
         "\x1b\x1d\x61\x01\x1b\x45\x1bi\x01\x00Menu\n"sv, 0},
        {"style set and reset before any text: nothing", "\x1b\x45\x01\x1b\x45\x00\n"sv, "\n"sv, 0},
        {"GS ! up to x8, Star's x6 at most", "\x1d!\x77X"sv, "\x1bi\x05\x05X"sv, 0},
        {"justification within a line", "Total\x1b\x61\x02 5\n"sv, "Total 5\n"sv, 1},
        {"dot feed, line spacing", "\x1bJ\x10\x1b\x33\x18\x1b\x32"sv, "\x1bI\x10\x1b\x30\x1bz\x01"sv, 0},
        {"status question, unknown command, BEL and CR in text",
         "\x10\x04\x01\x1d\x61\x00"
         "Caf\x07\xe9\r\n"sv,
         "Caf\xe9\n"sv, 3},
        {"feed then full cut, partial cut at the same place: one cut", "\x1d\x56\x41\x00\x1d\x56\x42\x00"sv,
         "\x1b\x64\x02"sv, 0},
        {"partial cut here, after 8 dots", "\x1d\x56\x01\n\x1d\x56\x42\x08"sv, "\x1b\x64\x01\n\x1bI\x08\x1b\x64\x03"sv,
         0},
        {"cut within a line", "A\x1d\x56\x00"sv, "A"sv, 1},
        {"drawer 1, 100/500 ms; drawer 2", "\x1bp\x00\x32\xfa\x1bp\x01\x32\xfa"sv, "\x1b\x07\x0a\x32\x07\x1a"sv, 0},
        {"QR code: model, size, level, data, print",
         "\x1d(k\x04\x00\x31\x41\x32\x00\x1d(k\x03\x00\x31\x43\x0c\x1d(k\x03\x00\x31\x45\x31"
         "\x1d(k\x05\x00\x31\x50\x30\x41\x42\x1d(k\x03\x00\x31\x51\x30"sv,
         "\x1b\x1dyS0\x02\x1b\x1dyS2\x08\x1b\x1dyS1\x01\x1b\x1dyD1\x00\x02\x00\x41\x42\x1b\x1dyP"sv, 0},
        {"EAN-13, 60 dots, module 2, no digits",
         "\x1dh\x3c\x1dw\x02\x1dH\x00\x1dk\x43\x0d\x35\x39\x30\x31\x32\x33\x34\x31\x32\x33\x34\x35\x37"sv,
         "\x1b\x62\x03\x01\x01\x3c\x35\x39\x30\x31\x32\x33\x34\x31\x32\x33\x34\x35\x37\x1e"sv, 0},
        {"Code 128 with digits below", "\x1dH\x02\x1dk\x49\x05{BA{{"sv, "\x1b\x62\x06\x02\x02\xa2\x41{\x1e"sv, 0},
    };
    for (const auto& c : cases) {
        const StarLineJob star = encode(c.job);
        EXPECT_EQ(hex(star.bytes), hex(c.star)) << c.what;
        EXPECT_EQ(star.dropped_units, c.dropped) << c.what;
    }
}

// A picture is placed across the paper as the ESC/POS printer places it, in
// bands of 24 rows; a blank band is only fed.
TEST(StarLineEncoder, PicturesInBandsAcrossThePaper) {
    // 16 dots wide, 30 rows: row 0 and row 29 black, centred on 384 dots.
    std::string rows(2 * 30, '\0');
    rows[0] = rows[1] = rows[58] = rows[59] = '\xff';
    const std::string job = "\x1b\x61\x01\x1dv0\x00\x02\x00\x1e\x00"s + rows;
    const StarLineJob star = encode(job, star_line(), Paper::mm58);
    const PrintedJob printed = read_star_line(star.bytes);
    ASSERT_TRUE(printed.faults.empty()) << describe(printed);
    const std::vector<Picture> bands = printed.pictures();
    ASSERT_EQ(bands.size(), 2u) << describe(printed);
    for (const Picture& band : bands) EXPECT_EQ(band.width, 384);
    const auto black = [](const Picture& band, int y) {
        std::string row;
        for (int x = 0; x < band.width; ++x) row += band.dot(x, y) ? '#' : '.';
        return row;
    };
    const std::string line = std::string(184, '.') + std::string(16, '#') + std::string(184, '.');
    EXPECT_EQ(black(bands[0], 0), line);
    EXPECT_EQ(black(bands[0], 1), std::string(384, '.'));
    EXPECT_EQ(black(bands[1], 5), line);                   // row 29
    EXPECT_EQ(black(bands[1], 6), std::string(384, '.'));  // the band filled out with paper
    EXPECT_TRUE(star.bytes.ends_with("\x1bI\x18")) << hex(star.bytes.substr(star.bytes.size() - 3));

    const StarLineJob blank = encode("\x1dv0\x00\x01\x00\x18\x00"s + std::string(24, '\0'));
    EXPECT_EQ(hex(blank.bytes), hex("\x1bI\x18"));
}

// Codes the printer does not draw itself are left out: the job composed for
// it carries them as pictures.
TEST(StarLineEncoder, CodesTheProfileDoesNotDrawAreDropped) {
    PrinterProfile pictures_only = star_line();
    pictures_only.native_qr = false;
    pictures_only.native_barcodes = false;
    const StarLineJob star = encode("\x1d(k\x03\x00\x31\x51\x30\x1dk\x45\x02\x41\x42"sv, pictures_only);
    EXPECT_EQ(star.bytes, "");
    EXPECT_EQ(star.dropped_units, 2);
}

}  // namespace
}  // namespace vellora
