// The home page against its definition: document head, the visible texts in
// order with their emphasis, and the palette of each block, read from the
// page's own markup and style sheet (never compared with itself).
#include "api/routes/home_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "base/utf8.h"

namespace vellora {
namespace {

// ---- A small reader for one fixed page: elements, text nodes, style rules ----

struct Element {
    std::string tag;
    // Keys are lower case and values stay as written, with character references not decoded. An
    // attribute that has no "=" is not recorded.
    std::map<std::string, std::string> attributes;
    std::vector<std::string> classes;
};

// A visible text (blanks collapsed) and the elements around it, outermost first.
struct TextNode {
    std::string text;
    // Holds copies of the open elements, so a path stays usable after read_page has closed them.
    std::vector<Element> path;
};

// One flat block of the style sheet: the selectors split at commas, and the declarations with
// property and value in lower case.
struct Rule {
    std::vector<std::string> selectors;
    std::map<std::string, std::string> declarations;
};

struct Page {
    std::vector<Element> elements;  // every start tag, in order
    std::vector<TextNode> texts;
    std::vector<Rule> rules;
};

// The lambda takes unsigned char because std::tolower is undefined for negative values, which the
// bytes of UTF-8 letters can be where char is signed.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

std::string trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    // A string of blanks ends here, so the backward search below is sure to find a character.
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// Character references decoded, runs of blanks made one space, ends trimmed.
std::string visible_text(const std::string& raw) {
    static const std::map<std::string, std::string> named = {{"amp", "&"},   {"lt", "<"},   {"gt", ">"},
                                                             {"quot", "\""}, {"apos", "'"}, {"nbsp", " "}};
    std::string decoded;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const auto end = raw[i] == '&' ? raw.find(';', i) : std::string::npos;
        if (end == std::string::npos || end - i > 10) {
            decoded += raw[i];
            continue;
        }
        const std::string name = raw.substr(i + 1, end - i - 1);
        if (name.starts_with("#x") || name.starts_with("#X")) {
            append_utf8(decoded, static_cast<char32_t>(std::stoul(name.substr(2), nullptr, 16)));
        } else if (name.starts_with("#")) {
            append_utf8(decoded, static_cast<char32_t>(std::stoul(name.substr(1))));
        } else if (auto it = named.find(name); it != named.end()) {
            decoded += it->second;
        } else {
            decoded += raw.substr(i, end - i + 1);
        }
        i = end;
    }
    std::string out;
    bool blank = false;
    for (char c : decoded) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            blank = true;
            continue;
        }
        if (blank && !out.empty()) out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

// Takes what stands between '<' and '>'. The name ends at a blank or a '/', so "br/" and "br /"
// both give "br".
Element parse_start_tag(const std::string& inside) {
    Element e;
    std::size_t i = 0;
    while (i < inside.size() && !std::isspace(static_cast<unsigned char>(inside[i])) && inside[i] != '/') ++i;
    e.tag = lower(inside.substr(0, i));
    // Group 1 is the name; groups 3, 4 and 5 are the value in double quotes, in single quotes or
    // unquoted. The raw string needs its own delimiter because the pattern itself contains )".
    static const std::regex attribute(R"re(([A-Za-z_:][-A-Za-z0-9_:.]*)\s*=\s*("([^"]*)"|'([^']*)'|([^\s"'>]+)))re");
    const std::string rest = inside.substr(i);
    for (std::sregex_iterator it(rest.begin(), rest.end(), attribute), end; it != end; ++it) {
        const auto& m = *it;
        // Tests which group matched, not which is non-empty, so that alt="" is stored as an empty
        // value.
        e.attributes[lower(m[1])] = m[3].matched ? m[3].str() : m[4].matched ? m[4].str() : m[5].str();
    }
    // The subscript adds an empty "class" entry to an element without one; the stream then yields
    // no words and classes stays empty.
    std::istringstream classes(e.attributes["class"]);
    for (std::string c; classes >> c;) e.classes.push_back(c);
    return e;
}

std::vector<Rule> parse_style_sheet(std::string css) {
    css = std::regex_replace(css, std::regex(R"(/\*[\s\S]*?\*/)"), "");
    std::vector<Rule> rules;
    std::size_t pos = 0;
    while (true) {
        const auto open = css.find('{', pos);
        const auto close = css.find('}', open);
        if (open == std::string::npos || close == std::string::npos) break;
        Rule rule;
        std::istringstream selectors(css.substr(pos, open - pos));
        for (std::string s; std::getline(selectors, s, ',');) rule.selectors.push_back(visible_text(s));
        std::istringstream declarations(css.substr(open + 1, close - open - 1));
        for (std::string d; std::getline(declarations, d, ';');) {
            const auto colon = d.find(':');
            if (colon == std::string::npos) continue;
            // Colours compared in one form: lower case, #abc as #aabbcc.
            const std::string value =
                std::regex_replace(lower(visible_text(d.substr(colon + 1))),
                                   std::regex(R"(#([0-9a-f])([0-9a-f])([0-9a-f])\b)"), "#$1$1$2$2$3$3");
            rule.declarations[lower(trim(d.substr(0, colon)))] = value;
        }
        rules.push_back(std::move(rule));
        pos = close + 1;
    }
    return rules;
}

// Moves through the markup in steps of one text and one tag, with open as the stack of elements
// not yet closed. A tag ends at the first '>', so attribute values and comments must not contain
// that character.
Page read_page(const std::string& html) {
    // These have no end tag. If they were put on the stack, they would count as ancestors of the
    // text that follows them.
    static const std::vector<std::string> empty_elements = {"meta", "br", "link", "img", "hr", "input"};
    Page page;
    std::vector<Element> open;
    std::size_t pos = 0;
    while (pos < html.size()) {
        const auto lt = html.find('<', pos);
        const std::string text = visible_text(html.substr(pos, lt == std::string::npos ? std::string::npos : lt - pos));
        // Indentation between tags collapses to nothing and is dropped. Any tag inside a sentence
        // splits it, so the words before, inside and after a <strong> become three texts.
        if (!text.empty()) page.texts.push_back({text, open});
        if (lt == std::string::npos) break;
        const auto gt = html.find('>', lt);
        if (gt == std::string::npos) break;
        const std::string inside = html.substr(lt + 1, gt - lt - 1);
        pos = gt + 1;
        if (inside.starts_with("!")) continue;  // doctype, comment
        if (inside.starts_with("/")) {
            const std::string tag = lower(trim(inside.substr(1)));
            // Searches from the innermost element outwards, so nested elements of the same name
            // close in the right order. An end tag with no open partner is ignored.
            const auto it = std::find_if(open.rbegin(), open.rend(), [&](const Element& e) { return e.tag == tag; });
            // std::next(it).base() is the forward iterator to the element that it refers to.
            // Erasing from there also closes children left open: with html, body, ul, li on the
            // stack, </ul> removes both ul and li.
            if (it != open.rend()) open.erase(std::next(it).base(), open.end());
            continue;
        }
        Element e = parse_start_tag(inside);
        // Stored as a copy before the element may be moved onto the stack below.
        page.elements.push_back(e);
        if (e.tag == "style") {
            // Style content is raw text, so it is cut out up to its end tag instead of being
            // scanned for '<'. The style element was never put on the stack, so the next round
            // reads </style> and ignores it. Without an end tag, pos becomes npos and the loop
            // ends.
            const auto end = html.find("</style>", pos);
            page.rules = parse_style_sheet(html.substr(pos, end - pos));
            pos = end;
            continue;
        }
        if (e.tag == "script") {  // no visible text
            pos = html.find("</script>", pos);
            continue;
        }
        // Only an element that can have content goes on the stack; one written with a closing '/'
        // is treated as empty too.
        if (std::find(empty_elements.begin(), empty_elements.end(), e.tag) == empty_elements.end() &&
            !inside.ends_with("/")) {
            open.push_back(std::move(e));
        }
    }
    return page;
}

// "tag", ".class", "tag.class.other": one compound selector against one element.
bool compound_matches(const std::string& compound, const Element& e) {
    // "li.a.b" splits into "li", "a", "b", and ".pill" into "", "pill". The first part is the tag,
    // and an empty one means any tag. Forms such as "*", "#id" or "a:hover" are compared as plain
    // names, not interpreted.
    std::vector<std::string> parts;
    std::istringstream in(compound);
    for (std::string p; std::getline(in, p, '.');) parts.push_back(p);
    if (parts.empty() || (!parts[0].empty() && lower(parts[0]) != e.tag)) return false;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        if (std::find(e.classes.begin(), e.classes.end(), parts[i]) == e.classes.end()) return false;
    }
    return true;
}

// A selector of compounds joined by blanks (descendant) against path[index].
bool selector_matches(const std::string& selector, const std::vector<Element>& path, std::size_t index) {
    // The last compound must match path[index] itself; the others are looked for outwards, from
    // right to left. A '>' between compounds is read as a tag name, so child selectors match
    // nothing.
    std::vector<std::string> compounds;
    std::istringstream in(selector);
    for (std::string c; in >> c;) compounds.push_back(c);
    if (compounds.empty() || !compound_matches(compounds.back(), path[index])) return false;
    // at only moves outwards, so each compound needs its own ancestor, outside the one before. For
    // ".box ul li" on html, body, div.box, ul, li with index 4, ul is found at 3 and .box at 2.
    std::size_t at = index;
    for (auto c = std::next(compounds.rbegin()); c != compounds.rend(); ++c) {
        bool found = false;
        while (at > 0 && !found) found = compound_matches(*c, path[--at]);
        if (!found) return false;
    }
    return true;
}

// The page is read once and shared by the tests of the suite. They query it through declared and
// the helpers built on it, which combine an element path with the style rules.
class HomePageContent : public ::testing::Test {
protected:
    static void SetUpTestSuite() { page_ = new Page(read_page(home_page_html())); }
    static void TearDownTestSuite() { delete page_; }

    // The value a rule of the style sheet gives path[index] (the last rule wins).
    static std::optional<std::string> declared(const std::vector<Element>& path, std::size_t index,
                                               const std::string& property) {
        // Stays nullopt when no rule sets the property. Order in the sheet alone decides between
        // rules; the specificity of selectors is not weighed.
        std::optional<std::string> value;
        for (const Rule& rule : page_->rules) {
            const bool applies = std::any_of(rule.selectors.begin(), rule.selectors.end(),
                                             [&](const std::string& s) { return selector_matches(s, path, index); });
            if (!applies) continue;
            // The name must be exact: shorthands are not expanded, so "border" gives no answer for
            // "border-left".
            if (auto it = rule.declarations.find(property); it != rule.declarations.end()) value = it->second;
        }
        return value;
    }
    // The value on the innermost element of the path that declares the property.
    static std::string nearest(const std::vector<Element>& path, const std::string& property) {
        // Counts from size - 1 down to 0 without wrapping the unsigned index, and does nothing for
        // an empty path. Any property is looked up this way, inherited in CSS or not, so a text
        // also finds the border of the box around it.
        for (std::size_t i = path.size(); i-- > 0;) {
            if (auto v = declared(path, i, property)) return *v;
        }
        return "";
    }
    // Asks for both spellings on one element before moving outwards. Two separate calls of nearest
    // could let an outer background-color hide an inner background.
    static std::string nearest_background(const std::vector<Element>& path) {
        for (std::size_t i = path.size(); i-- > 0;) {
            if (auto v = declared(path, i, "background-color")) return *v;
            if (auto v = declared(path, i, "background")) return *v;
        }
        return "";
    }
    static bool bold(const std::vector<Element>& path) {
        static const std::vector<std::string> bold_tags = {"strong", "b", "h1", "h2", "h3", "h4", "h5", "h6"};
        // One bold element anywhere on the path is enough; a lighter weight further in does not
        // cancel it. Only the values "bold" and "700" count as a bold weight.
        for (std::size_t i = 0; i < path.size(); ++i) {
            if (std::find(bold_tags.begin(), bold_tags.end(), path[i].tag) != bold_tags.end()) return true;
            if (auto w = declared(path, i, "font-weight"); w && (*w == "bold" || *w == "700")) return true;
        }
        return false;
    }
    // Returns the first element with this tag, or nullptr. The pointer refers into page_ and is
    // valid only as long as the page lives.
    static const Element* element(const std::string& tag) {
        for (const Element& e : page_->elements) {
            if (e.tag == tag) return &e;
        }
        return nullptr;
    }

    static Page* page_;
};

Page* HomePageContent::page_ = nullptr;

TEST_F(HomePageContent, HeadIsFrenchUtf8WithViewportAndTitle) {
    // Checked on the raw markup because read_page drops the doctype.
    ASSERT_TRUE(home_page_html().starts_with("<!DOCTYPE html>"));
    ASSERT_FALSE(page_->elements.empty());
    EXPECT_EQ(page_->elements[0].tag, "html");
    EXPECT_EQ(page_->elements[0].attributes["lang"], "fr");
    // The two flags are collected over all meta elements, since charset and viewport may stand in
    // different ones and in either order.
    bool charset = false, viewport = false;
    for (const Element& e : page_->elements) {
        if (e.tag != "meta") continue;
        // A copy, because the subscript is not available on a const map. An absent attribute reads
        // as an empty string and matches nothing.
        auto attributes = e.attributes;
        charset = charset || lower(attributes["charset"]) == "utf-8";
        viewport = viewport || (attributes["name"] == "viewport" &&
                                attributes["content"].find("width=device-width") != std::string::npos);
    }
    EXPECT_TRUE(charset);
    EXPECT_TRUE(viewport);
    ASSERT_FALSE(page_->texts.empty());
    // The title is expected to be the first visible text, ahead of everything in the body. The
    // test of the blocks relies on this when it skips one text.
    EXPECT_EQ(page_->texts[0].text, "API d'Impression Thermique");
    ASSERT_FALSE(page_->texts[0].path.empty());
    EXPECT_EQ(page_->texts[0].path.back().tag, "title");
}

TEST_F(HomePageContent, PageIsOneDarkCentredColumn) {
    const Element* body = element("body");
    ASSERT_NE(body, nullptr);
    // The path holds body alone, so a rule that names an ancestor, such as "html body", would not
    // match here.
    const std::vector<Element> path = {*body};
    auto has = [&](const char* property, const std::string& part) {
        const std::string value = declared(path, 0, property).value_or("");
        EXPECT_NE(value.find(part), std::string::npos) << property << ": " << value;
    };
    EXPECT_EQ(nearest_background(path), "#1a1a2e");
    // An absent declaration is nullopt, which equals no string, so it fails the comparison. The
    // sheet may say #fff or #ffffff, but not "white".
    EXPECT_EQ(declared(path, 0, "color"), "#ffffff");
    EXPECT_EQ(declared(path, 0, "max-width"), "800px");
    has("margin", "auto");
    // Values are stored in lower case, hence "arial" for Arial.
    EXPECT_TRUE(declared(path, 0, "font-family").value_or("").starts_with("arial"));
    EXPECT_EQ(declared(path, 0, "line-height"), "1.6");
}

// What each visible text must look like, besides its words.
enum class Look {
    page,       // the page's own colours
    pill,       // green status pill
    heading,    // main heading: accent colour, accent underline
    highlight,  // inside the gradient highlight box
    feature,    // inside a feature box
    endpoints,  // inside the endpoints box
    get_badge,
    post_badge,
    path,         // bold monospace, #a29bfe
    description,  // #a0a0a0, indented
    footer,       // #666, centred, small, under a thin rule
};

// Bold where the page's definition says so, regular where it sets a text
// against a bold one, unchecked (nullopt) where it says nothing.
struct Expected {
    std::string text;
    std::optional<bool> bold;
    Look look;
};

TEST_F(HomePageContent, BlocksFromTopToBottomWithTheirLookAndPalette) {
    auto endpoint = [](const char* method, const char* path, const char* description) {
        const Look badge = std::string(method) == "GET" ? Look::get_badge : Look::post_badge;
        return std::vector<Expected>{
            {method, std::nullopt, badge}, {path, true, Look::path}, {description, std::nullopt, Look::description}};
    };
    std::vector<Expected> expected = {
        {"🟢 API Active - ASCII Universel", std::nullopt, Look::pill},
        {"🖨️ API d'Impression Thermique", std::nullopt, Look::heading},
        {"Cette API permet d'imprimer sur une imprimante thermique depuis une application web avec", false, Look::page},
        {"encodage ASCII universel", true, Look::page},
        {"et conversion française intelligente.", false, Look::page},
        {"🎯 NOUVEAU: ASCII Universel", std::nullopt, Look::highlight},
        {"Toutes les imprimantes", true, Look::highlight},
        {"utilisent maintenant l'encodage ASCII par défaut avec conversion française automatique.", false,
         Look::highlight},
        {"POS-58, Epson, Star, Generic →", false, Look::highlight},
        {"ASCII", true, Look::highlight},
        {"Conversion optimisée: café → cafe, hôtel → hotel, €15,50 → EUR15,50", std::nullopt, Look::highlight},
        {"Compatibilité maximale avec tous les modèles d'imprimantes", std::nullopt, Look::highlight},
        {"✨ Fonctionnalités", std::nullopt, Look::feature},
        {"ASCII universel", true, Look::feature},
        {": Même encodage pour toutes les imprimantes", false, Look::feature},
        {"Conversion française optimisée", true, Look::feature},
        {": café → cafe, hôtel → hotel, 15,50€ → 15,50 EUR", false, Look::feature},
        {"Fallback intelligent", true, Look::feature},
        {": Si l'encodage échoue, essaie automatiquement les alternatives", false, Look::feature},
        {"Support multi-formats", true, Look::feature},
        {": Reçus standard, hôtel, mixte", false, Look::feature},
        {"Auto-détection largeur", true, Look::feature},
        {": 58mm et 80mm détectés automatiquement", false, Look::feature},
        {"🔗 Endpoints disponibles", std::nullopt, Look::endpoints},
    };
    for (const auto& rows :
         {endpoint("GET", "/health", "Vérifie si l'API est en cours d'exécution et affiche la configuration ASCII"),
          endpoint("GET", "/printers",
                   "Liste toutes les imprimantes avec largeur détectée et encodage ASCII universel"),
          endpoint("GET", "/test-printer/{printer_id}",
                   "Imprime un test ASCII avec conversion française sur l'imprimante spécifiée"),
          endpoint("GET", "/test-immediate-cut/{printer_id}",
                   "🆕 Teste la coupe immédiate (résout le problème de coupe décalée)"),
          endpoint("POST", "/print",
                   "Imprime les données reçues avec encodage ASCII universel et conversion française"),
          endpoint("POST", "/preview",
                   "Aperçu du ticket en image PNG, sans imprimante (JSON avec avertissements si Accept: "
                   "application/json)")}) {
        expected.insert(expected.end(), rows.begin(), rows.end());
    }
    const std::vector<Expected> tail = {
        {"🎯 Configuration d'encodage", std::nullopt, Look::feature},
        {"Par défaut :", true, Look::feature},
        {"ASCII (universel) avec conversion française automatique", false, Look::feature},
        {"Disponibles :", true, Look::feature},
        {"ascii (recommandé) - cp1252 - cp850 - cp437 - latin1", false, Look::feature},
        {"Spécifiez", true, Look::feature},
        {"\"encoding\": \"ascii\"", true, Look::feature},
        {"dans vos requêtes pour utiliser l'optimisation par défaut", std::nullopt, Look::feature},
        {"🩺 Diagnostic de ce navigateur", std::nullopt, Look::feature},
        {"Vérification en cours…", std::nullopt, Look::feature},
        {"API d'Impression Thermique v1.0.0", true, Look::footer},
        {"ASCII Universel • Conversion française optimisée • Compatibilité maximale", false, Look::footer},
    };
    expected.insert(expected.end(), tail.begin(), tail.end());

    // Every text after the title is in the body; none is missing, none added.
    ASSERT_FALSE(page_->texts.empty());
    std::vector<TextNode> shown(page_->texts.begin() + 1, page_->texts.end());
    std::vector<std::string> shown_texts, expected_texts;
    for (const auto& t : shown) shown_texts.push_back(t.text);
    for (const auto& e : expected) expected_texts.push_back(e.text);
    ASSERT_EQ(shown_texts, expected_texts);

    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Expected& e = expected[i];
        const auto& path = shown[i].path;
        SCOPED_TRACE(e.text);
        if (e.bold) {
            EXPECT_EQ(bold(path), *e.bold);
        }
        const std::string background = nearest_background(path);
        const std::string colour = nearest(path, "color");
        switch (e.look) {
            case Look::page:
                EXPECT_EQ(background, "#1a1a2e");
                EXPECT_EQ(colour, "#ffffff");
                break;
            case Look::pill: EXPECT_EQ(background, "#00b894"); break;
            case Look::heading:
                EXPECT_EQ(path.back().tag, "h1");
                EXPECT_EQ(colour, "#6c5ce7");
                EXPECT_NE(nearest(path, "border-bottom").find("#6c5ce7"), std::string::npos);
                break;
            case Look::highlight:
                EXPECT_NE(background.find("linear-gradient(45deg"), std::string::npos) << background;
                EXPECT_NE(background.find("#6c5ce7"), std::string::npos) << background;
                EXPECT_LT(background.find("#6c5ce7"), background.find("#a29bfe")) << background;
                EXPECT_NE(nearest(path, "border").find("2px"), std::string::npos);
                EXPECT_NE(nearest(path, "border").find("#6c5ce7"), std::string::npos);
                break;
            case Look::feature:
                EXPECT_EQ(background, "#2f2f50");
                EXPECT_NE(nearest(path, "border-left").find("#6c5ce7"), std::string::npos);
                break;
            case Look::endpoints: EXPECT_EQ(background, "#252541"); break;
            case Look::get_badge: EXPECT_EQ(background, "#00b894"); break;
            case Look::post_badge: EXPECT_EQ(background, "#6c5ce7"); break;
            case Look::path:
                EXPECT_EQ(colour, "#a29bfe");
                EXPECT_NE(nearest(path, "font-family").find("monospace"), std::string::npos);
                EXPECT_EQ(background, "#252541");
                break;
            case Look::description:
                EXPECT_EQ(colour, "#a0a0a0");
                EXPECT_TRUE(declared(path, path.size() - 1, "margin-left") ||
                            declared(path, path.size() - 1, "padding-left"));
                EXPECT_EQ(background, "#252541");
                break;
            case Look::footer: {
                EXPECT_EQ(colour, "#666666");
                EXPECT_EQ(nearest(path, "text-align"), "center");
                const std::string size = nearest(path, "font-size");
                EXPECT_TRUE(size.starts_with("0.") || size == "small" || size == "smaller") << size;
                EXPECT_NE(nearest(path, "border-top").find("#666666"), std::string::npos);
                break;
            }
        }
    }
}

}  // namespace
}  // namespace vellora
