#include "receipt/sections/free_sections.h"
#include "receipt/sections/table_section.h"

#include <gtest/gtest.h>

#include "../escpos/png_fixture.h"
#include "base/json.h"
#include "escpos/raster_logo.h"
#include "receipt/receipt_composer.h"
#include "receipt_test_support.h"
#include "support/log_capture.h"
#include "utils/log.h"

namespace vellora {
namespace {

using testing::ascii_text;
using testing::dump;
using testing::LogCapture;

// The bytes that one list of sections appends, in readable form.
std::string render(const Json& sections, int max_width = 32, int decimals = 0, std::string_view paper = "58mm") {
    Bytes commands;
    const EncodeText& encode_text = ascii_text();
    format_dynamic_content({{"sections", sections}},
                           {commands, max_width, encode_text, "FCFA", decimals, paper_geometry(paper_of(paper))});
    return dump(commands);
}

std::string render_one(const char* section_json, int max_width = 32) {
    return render(Json::array({Json::parse(section_json)}), max_width);
}

TEST(TextSections, StylesAndDefaults) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"type": "text"})", "[ESC a 0][LF]\n[ESC a 0]"},
        {R"({})", "[ESC a 0][LF]\n[ESC a 0]"},
        {R"({"type": "header", "text": "MENU"})", "[ESC a 1][ESC E 1][ESC ! 16]MENU[LF]\n[ESC ! 0][ESC E 0][ESC a 0]"},
        {R"({"type": "header", "text": "Menu", "bold": false, "size": "normal", "align": "right"})",
         "[ESC a 2]Menu[LF]\n[ESC a 0]"},
        {R"({"type": "text", "text": "x", "bold": 1, "size": "double", "align": "center"})",
         "[ESC a 1][ESC E 1][ESC ! 16]x[LF]\n[ESC ! 0][ESC E 0][ESC a 0]"},
        {R"({"text": "x", "align": "justify", "size": "DOUBLE", "bold": ""})", "[ESC a 0]x[LF]\n[ESC a 0]"},
        {R"({"text": 12.5})", "[ESC a 0]12.5[LF]\n[ESC a 0]"},
        {R"({"text": "Crème"})", "[ESC a 0]Crème[LF]\n[ESC a 0]"},
    };
    for (const auto& [section, expected] : cases) EXPECT_EQ(render_one(section), expected) << section;
}

TEST(TextSections, EachLineIsCutSeparately) {
    const std::string forty = "0123456789012345678901234567890123456789";
    const Json section = {{"text", forty + "\n\n" + forty.substr(0, 32) + "\r\n" + forty.substr(0, 33) + "\n"}};
    EXPECT_EQ(render(Json::array({section})), "[ESC a 0]" + forty.substr(0, 29) + "...[LF]\n[LF]\n" +
                                                  forty.substr(0, 32) + "[LF]\n" + forty.substr(0, 29) +
                                                  "...[LF]\n[ESC a 0]");
}

TEST(SimpleSections, SeparatorFeedAndCut) {
    const std::pair<const char*, std::string> cases[] = {
        {R"({"type": "separator", "char": "="})", std::string(32, '=') + "[LF]\n"},
        {R"({"type": "separator"})", std::string(32, '-') + "[LF]\n"},
        // A text of several characters fills the line once; a fold counts as printed.
        {R"({"type": "separator", "char": "-="})", "-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=[LF]\n"},
        {R"({"type": "separator", "char": "→"})", "->->->->->->->->->->->->->->->->[LF]\n"},
        {R"({"type": "separator", "char": "€"})", "EUREUREUREUREUREUREUREUREUREUR[LF]\n"},
        {R"({"type": "separator", "char": ""})", "[LF]\n"},
        {R"({"type": "separator", "char": 7})", std::string(32, '7') + "[LF]\n"},
        {R"({"type": "feed"})", "[LF]\n"},
        {R"({"type": "feed", "lines": 0})", "[LF]\n"},
        {R"({"type": "feed", "lines": " 3 "})", "[LF]\n[LF]\n[LF]\n"},
        {R"({"type": "feed", "lines": 2.9})", "[LF]\n[LF]\n"},
        {R"({"type": "cut"})", "[LF]\n[LF]\n[LF]\n[ESC d 5][GS V 65 0][GS V 66 0]"},
        {R"({"type": "cut", "lines": -4})", "[LF]\n[ESC d 5][GS V 65 0][GS V 66 0]"},
    };
    for (const auto& [section, expected] : cases) EXPECT_EQ(render_one(section), expected) << section;
}

TEST(KeyValueSections, FixedColumnsWithoutMarks) {
    EXPECT_EQ(render_one(R"({"type": "keyvalue", "rows": [
                  {"key": "Chambre", "value": "204"},
                  {"key": "Arrivée prévue le lundi", "value": "15 janvier 2024 à midi"},
                  {"value": 12.5}, {"key": "Nuitées"}]})"),
              "Chambre                      204[LF]\n"
              "Arrivée prévue l 15 janvier 2024[LF]\n"
              "                            12.5[LF]\n"
              "Nuitées                         [LF]\n");
    EXPECT_EQ(render_one(
                  R"({"type": "keyvalue", "bold": true, "key_width": "10", "rows": [{"key": "A", "value": "B"}]})", 48),
              "[ESC E 1]A" + std::string(46, ' ') + "B[LF]\n[ESC E 0]");  // key 10, blank, value 37
    // A key width of the whole line or more leaves no room for the value, and
    // the blank after the key still fits.
    EXPECT_EQ(render_one(R"({"type": "keyvalue", "key_width": 99, "rows": [{"key": "Clé", "value": "valeur"}]})"),
              "Clé                             [LF]\n");
    // A key or value that folds wider keeps as much as prints in its column.
    EXPECT_EQ(render_one(R"({"type": "keyvalue", "rows": [{"key": "Prix € → total TTC", "value": "15 €"}]})"),
              "Prix EUR -> tota          15 EUR[LF]\n");
}

TEST(TableSections, SimpleFormWidths) {
    struct Case {
        int columns, max_width;
        std::vector<std::size_t> widths;
    };
    const Case cases[] = {
        {1, 32, {32}},           {2, 32, {19, 12}},           {3, 32, {16, 4, 10}},
        {4, 32, {11, 3, 5, 10}}, {5, 32, {5, 5, 5, 5, 5}},    {7, 32, {3, 3, 3, 3, 3, 3, 3}},
        {1, 48, {48}},           {2, 48, {29, 18}},           {3, 48, {24, 6, 16}},
        {4, 48, {18, 5, 8, 14}}, {6, 48, {7, 7, 7, 7, 7, 7}},
    };
    for (const Case& c : cases) {
        // Labels of one letter show each column's width and alignment in the header line.
        Json labels = Json::array();
        for (int i = 0; i < c.columns; ++i) labels.push_back(std::string(1, static_cast<char>('a' + i)));
        std::string header;
        for (std::size_t i = 0; i < c.widths.size(); ++i) {
            if (i > 0) header += ' ';
            const bool last = i + 1 == c.widths.size();
            const std::string pad(c.widths[i] - 1, ' ');
            header += last ? pad + labels[i].get<std::string>() : labels[i].get<std::string>() + pad;
        }
        EXPECT_EQ(render(Json::array({{{"type", "table"}, {"columns", labels}}}), c.max_width),
                  "[ESC E 1]" + header + "[LF]\n[ESC E 0]" + std::string(c.max_width, '-') + "[LF]\n" +
                      std::string(c.max_width, '-') + "[LF]\n")
            << c.columns << " columns at " << c.max_width;
    }
}

TEST(TableSections, ObjectFormFittingCellsAndRows) {
    EXPECT_EQ(render_one(R"({"type": "table", "show_header": true, "separator": false,
        "columns": [{"label": "Article", "width": 14}, {"label": "Qté", "width": 3, "align": "right", "format": "integer"},
                    {"label": "PU", "width": 7, "align": "right", "format": "price"},
                    {"label": null, "width": 8, "align": "center", "format": "price"}],
        "rows": [["Poulet braisé", 2, 3500, 7000], ["Eau minérale 1,5 L", "1", "500 FCFA"], [], ["Jus", 2.7, 1.5e6, 1, "ignoré"]]})"),
              // 14, 3, 7, 8 (35 with separators) fit as 12, 3, 6, 7 (31).
              "[ESC E 1]Article      Qté     PU        [LF]\n"
              "[ESC E 0]--------------------------------[LF]\n"
              "Poulet brai.   2  3 500  7 000 [LF]\n"
              "Eau minéral.   1    500    0   [LF]\n"
              "                      0    0   [LF]\n"  // an empty row: blanks, and zero prices
              "Jus            2 1 500.    1   [LF]\n");
}

TEST(TableSections, FormatCell) {
    struct Case {
        Json value;
        TableColumn column;
        const char* text;
    };
    const Case cases[] = {
        {1.5e6, {"", 7, "left", "price"}, "1 500 ."},
        {2.7, {"", 4, "right", "integer"}, "   2"},
        {" 3 ", {"", 4, "right", "integer"}, "   3"},
        {"trois", {"", 6, "left", "integer"}, "trois "},
        {nullptr, {"", 3, "left", "text"}, "   "},
        {"ab", {"", 5, "center", "text"}, "  ab "},  // 3 missing, odd width: the extra blank goes left
        {"ab", {"", 6, "center", "text"}, "  ab  "},
        {"abc", {"", 6, "center", "text"}, " abc  "},
        {"abcdef", {"", 4, "left", "text"}, "abc."},
        {"é", {"", 2, "right", "text"}, " é"},
        {"x", {"", 0, "left", "text"}, ""},
        {1234.5, {"", 10, "right", "price"}, "  1 234,50"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(format_cell(c.value, c.column, c.value == 1234.5 ? 2 : 0), c.text) << c.value.dump();
}

TEST(Sections, AFailingSectionIsLoggedAndTheNextOnesPrint) {
    logger();  // the settings module's own first line is not part of this
    LogCapture log;
    const std::string out = render(Json::parse(R"([
        {"type": "table", "columns": [{"label": "A", "width": "large"}], "rows": [["x"]]},
        {"type": "keyvalue", "rows": [{"key": "a", "value": "b"}, "c"]},
        {"type": "feed", "lines": "deux"},
        {"lines": null, "text": "suite"},
        {"type": "table", "columns": ["A", 2]},
        {"type": "table", "columns": ["A"], "rows": [["ok"], "pas une liste"]},
        {"type": "cut", "lines": 1000000}])"));
    EXPECT_EQ(out, "a" + std::string(30, ' ') +
                       "b[LF]\n"  // the first row printed before the failure
                       "[ESC a 0]suite[LF]\n[ESC a 0]"
                       "[ESC E 1]                               A[LF]\n[ESC E 0]--------------------------------[LF]\n"
                       "                              ok[LF]\n");
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0].rfind("ERROR - Erreur section 'table': Le champ 'width' doit être un nombre entier", 0), 0u);
    EXPECT_EQ(lines[1].rfind("ERROR - Erreur section 'keyvalue': Chaque ligne de 'rows' doit être un objet", 0), 0u);
    EXPECT_EQ(lines[2].rfind("ERROR - Erreur section 'feed': Le champ 'lines'", 0), 0u);
    EXPECT_EQ(lines[3].rfind("ERROR - Erreur section 'table': Le champ 'columns' doit être un texte", 0), 0u);
    EXPECT_EQ(lines[4].rfind("ERROR - Erreur section 'table': Chaque ligne de tableau doit être une liste", 0), 0u);
    EXPECT_EQ(lines[5], "ERROR - Erreur section 'cut': Nombre de lignes trop grand: 1000000 (au plus 1000)");
}

TEST(Sections, FaultsPastTheFirstTenAreCountedInOneLine) {
    logger();
    LogCapture log;
    Json sections = Json::array({{{"type", "text"}, {"text", "debut"}}});
    for (int i = 0; i < 25; ++i) sections.push_back({{"type", "feed"}, {"lines", "x"}});
    sections.push_back({{"type", "qrcode"}});
    sections.push_back({{"type", "text"}, {"text", "fin"}});
    EXPECT_EQ(render(sections), render(Json::parse(R"([{"type": "text", "text": "debut"},
                                                         {"type": "text", "text": "fin"}])")));
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), LOGGED_SECTION_FAULTS + 1);
    EXPECT_EQ(log.count_containing("ERROR - Erreur section 'feed'"), 10);
    EXPECT_EQ(lines.back(), "WARNING - … et 16 autres sections en erreur (détails non journalisés)");
}

// A request may carry a million faulty sections: each type's renderer
// reports its fault as a result, never as an exception.
TEST(Sections, RenderersReportFaultsWithoutThrowing) {
    logger();
    LogCapture log;  // the logo renderer warns about what it leaves out
    const char* bad_members[] = {
        R"({"lines": "x"})",
        R"({"lines": 5000})",
        R"({"key_width": "x", "rows": []})",
        R"({"rows": "x"})",
        R"({"rows": [1]})",
        R"({"columns": "x"})",
        R"({"columns": ["A", 1]})",
        R"({"columns": [1]})",
        R"({"columns": [{"width": "x"}]})",
        R"({"columns": ["A"], "rows": [1]})",
        R"({"image": "x", "width": "x"})",
        R"({"data": ""})",
        R"({"data": "x", "format": "ean13"})",
        R"({"pin": 3})",
        R"({"size": 99, "data": "x"})",
        R"({"format": "code128", "data": "ABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEFGHIJ", "render": "image"})"};
    for (const char* members : bad_members) {
        bool faulted = false;  // each bad member is a fault of one type at least
        for (const SectionType& type : section_types()) {
            Json section = Json::parse(members);
            section["type"] = type.name;
            Bytes commands;
            const SectionContext context{commands, 32, ascii_text(), "FCFA", 0, paper_geometry(Paper::mm58)};
            EXPECT_NO_THROW(faulted |= !type.render(section, context).empty()) << section.dump();
        }
        EXPECT_TRUE(faulted) << members;
    }
}

TEST(Sections, UnknownTypesPrintNothingAndWarnOnce) {
    logger();
    LogCapture log;
    EXPECT_EQ(render(Json::parse(R"([{"type": "qrcode"}, {"type": 3}, {"type": "Text", "text": "x"}])")), "");
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"WARNING - Type de section inconnu: qrcode",
                                                     "WARNING - Type de section inconnu: 3",
                                                     "WARNING - Type de section inconnu: Text"}));
}

TEST(LogoSections, ConvertedSkippedOrWarned) {
    const std::string png = testing::make_png(
        16, 2, 3, [](int x, int) { return std::vector<std::uint8_t>(3, static_cast<std::uint8_t>(x < 8 ? 0 : 255)); });
    const std::string image = testing::base64_encode(png);

    LogCapture log;
    const auto converted = image_to_escpos(std::string_view(image), 300, "right");
    ASSERT_TRUE(converted);
    EXPECT_EQ(render(Json::array({{{"type", "logo"}, {"image", image}, {"align", "right"}}})), dump(*converted));
    // The section's width wins over the paper's; 300 dots on 58 mm paper, 512 on 80 mm.
    const Json wide_png =
        testing::base64_encode(testing::make_png(600, 12, 1, [](int, int) { return std::vector<std::uint8_t>{0}; }));
    EXPECT_NE(render(Json::array({{{"type", "logo"}, {"image", wide_png}}})).find(" 304x6 points"), std::string::npos);
    EXPECT_NE(render(Json::array({{{"type", "logo"}, {"image", wide_png}}}), 48, 0, "80mm").find(" 512x10 points"),
              std::string::npos);
    EXPECT_NE(render(Json::array({{{"type", "logo"}, {"path", wide_png}, {"width", "100"}}})).find(" 104x2 points"),
              std::string::npos);
    EXPECT_EQ(log.count_containing("WARNING"), 0);

    EXPECT_EQ(render(Json::parse(R"([{"type": "logo"}, {"type": "logo", "image": "", "path": null},
                                     {"type": "logo", "image": "bm90IGFuIGltYWdl"}, {"type": "logo", "image": 42}])")),
              "");
    EXPECT_EQ(log.count_containing("WARNING - Section logo : champ 'image' ou 'path' manquant"), 2);
    EXPECT_EQ(log.count_containing("WARNING - Conversion logo echouee \u2014 section ignoree"), 2);
    EXPECT_TRUE(log.has("ERROR", "image_source invalide"));
}

TEST(FreeLayout, CutSectionReplacesTheFinalCut) {
    const std::string cut = "[ESC d 5][GS V 65 0][GS V 66 0]";
    const std::string opening = "[ESC @][ESC t 14][ESC d 1][ESC t 14]";
    const std::pair<const char*, std::string> cases[] = {
        {R"([])", opening + "[LF]\n[LF]\n[LF]\n" + cut},
        {R"([{"type": "cut"}, {"text": "fin"}])",
         opening + "[LF]\n[LF]\n[LF]\n" + cut + "[ESC a 0]fin[LF]\n[ESC a 0][LF]\n"},
        // A cut section that fails still replaces the final cut.
        {R"([{"text": "a"}, {"type": "cut", "lines": "x"}])", opening + "[ESC a 0]a[LF]\n[ESC a 0][LF]\n"},
    };
    for (const auto& [sections, expected] : cases)
        EXPECT_EQ(dump(format_receipt({{"sections", Json::parse(sections)}}, "standard", "58mm", "ascii")), expected)
            << sections;
}

}  // namespace
}  // namespace vellora
