#include "receipt/standard_body.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "base/json.h"
#include "base/utf8.h"
#include "escpos/text_encoding.h"
#include "receipt/amounts.h"
#include "receipt/body_lines.h"
#include "receipt/line_fit.h"
#include "receipt/receipt_error.h"
#include "receipt/text_layout.h"
#include "receipt/value_text.h"

namespace vellora {

void _append_standard_column_header(Bytes& commands, int max_width, const EncodeText& encode_text) {
    append_heading(commands, STANDARD_COLUMN_HEADER, max_width, encode_text);
}

namespace {

// The fields an item line reads, found in one pass over the item (nullptr
// when absent).
struct ItemFields {
    const Json* name = nullptr;
    const Json* quantity = nullptr;
    const Json* price = nullptr;
};

ItemFields item_fields(const Json& item) {
    ItemFields fields;
    if (!item.is_object()) return fields;
    // Keys told apart by length first: one fixed-size compare per key.
    const auto is = [](const std::string& key, std::string_view wanted) {
        return key.size() == wanted.size() && std::memcmp(key.data(), wanted.data(), wanted.size()) == 0;
    };
    for (const auto& [key, value] : item.get_ref<const Json::object_t&>()) {
        const Json** slot = nullptr;
        switch (key.size()) {
            case 4:
                if (is(key, "name")) slot = &fields.name;
                break;
            case 5:
                if (is(key, "price")) slot = &fields.price;
                break;
            case 8:
                if (is(key, "quantity")) slot = &fields.quantity;
                break;
            default: break;
        }
        if (slot && !*slot) *slot = &value;
    }
    return fields;
}

// The article column: the name cut to `width` code points, the last one a
// full stop, or the whole name and `padding` blanks.
struct ArticleCell {
    std::string_view text;
    bool cut = false;
    std::size_t padding = 0;
};

// For an ASCII name (width above 0), where bytes are code points.
ArticleCell ascii_article_cell(std::string_view name, std::size_t width) {
    if (name.size() > width) return {name.substr(0, width - 1), true, 0};
    return {name, false, width - name.size()};
}

ArticleCell article_cell(std::string_view name, std::size_t width) {
    if (width == 0) return {};
    if (is_ascii(name)) return ascii_article_cell(name, width);
    // One pass: stop as soon as the name is known to be too long.
    std::size_t count = 0, pos = 0, keep = 0;
    while (pos < name.size()) {
        if (count == width - 1) keep = pos;
        next_code_point(name, pos);
        if (++count > width) return {name.substr(0, keep), true, 0};
    }
    return {name, false, width - count};
}

// Widest article column encoded by encode_article_cell, and the room it needs:
// three bytes at most per code point (a currency sign becomes three letters).
constexpr std::size_t MAX_ENCODED_CELL_WIDTH = 64;
constexpr std::size_t ENCODED_CELL_ROOM = 3 * MAX_ENCODED_CELL_WIDTH + 1;

// The article cell of a name in code page 858 bytes, measured and encoded in
// one pass (accented names are the common case in French menus). Returns the
// end of the bytes written at `out`, or nullptr when a character kept in the
// cell has no code there: the caller then encodes the whole line, which
// folds it. A character past the cut does not count.
char* encode_article_cell(std::string_view name, std::size_t width, char* out) {
    if (width == 0) return out;  // no room for an article column at all
    // Every code point before the last column is kept, cut or not.
    std::size_t pos = 0, count = 0;
    for (; pos < name.size() && count + 1 < width; ++count) {
        const int written = next_code_page_858(name, pos, out);
        if (written < 0) return nullptr;
        out += written;
    }
    if (pos == name.size()) return std::fill_n(out, width - count, ' ');
    // The last column holds the last code point of a name that ends there,
    // and the full stop of a longer one.
    const int written = next_code_page_858(name, pos, out);
    if (pos < name.size()) {
        *out = '.';
        return out + 1;
    }
    return written < 0 ? nullptr : out + written;
}

// The article column narrows down to this (or to its own width when already
// narrower) before the amounts leave the line.
constexpr int MIN_ARTICLE_WIDTH = 6;

// The article cell in printed columns, exactly `width` of them: the name and
// blanks, or as much of it as fits before a full stop. The rest of an item
// line is ASCII, so the name prints the same alone as inside the line.
std::string article_text(std::string_view name, int width) {
    const auto columns = static_cast<std::size_t>(std::max(width, 0));
    std::string text(name);
    std::size_t used = printed_width(text);
    if (used > columns) {
        std::size_t keep = std::min(code_point_count(name), columns > 0 ? columns - 1 : 0);
        do {
            text.assign(first_code_points(name, keep));
            text += '.';
            used = printed_width(text);
        } while (used > columns && keep-- > 0);
        if (used > columns) return std::string(columns, ' ');
    }
    text.append(columns - used, ' ');
    return text;
}

// An item line that does not fit the paper as laid out: the article column
// gives up the columns the amounts need; when it cannot give enough, the line
// breaks before the first field that has no room and the rest follow
// right-aligned, so a number is never split.
void append_fitted_item_line(Bytes& commands, std::string_view name, const std::string (&fields)[3], int eff_art_width,
                             int max_width, const EncodeText& encode_text) {
    const std::string tail = ' ' + fields[0] + ' ' + fields[1] + ' ' + fields[2];
    const int width = std::min(eff_art_width, max_width - static_cast<int>(tail.size()));
    if (width >= std::min(eff_art_width, MIN_ARTICLE_WIDTH)) {
        encode_text.append(commands, article_text(name, width) + tail);
        append_lf(commands);
        return;
    }
    std::string line = article_text(name, eff_art_width);
    std::size_t next = 0;
    for (; next < 3; ++next) {
        const std::string longer = line + ' ' + fields[next];
        if (static_cast<int>(printed_width(longer)) > max_width) break;
        line = longer;
    }
    if (next == 0)  // the name alone: no blanks left trailing
        while (!line.empty() && line.back() == ' ') line.pop_back();
    encode_text.append(commands, line);
    append_lf(commands);
    append_lines(commands, pack_right_aligned({fields + next, fields + 3}, max_width), encode_text);
}

}  // namespace

double _append_standard_item_line(Bytes& commands, std::string& line, const Json& item, int eff_art_width,
                                  int max_width, int decimals, const EncodeText& encode_text) {
    const ItemFields fields = item_fields(item);
    const std::string_view name = fields.name ? std::string_view(required_text(*fields.name, "name")) : "";

    // The quantity prints as a decimal integer: a fraction or text cannot.
    const Json* quantity_value = fields.quantity;
    char quantity_text[24] = "1";
    std::size_t quantity_length = 1;
    double quantity = 1.0;
    if (quantity_value) {
        char* end = quantity_text;
        // Unsigned first: the signed accessor also answers for unsigned numbers.
        if (const auto* u = quantity_value->get_ptr<const Json::number_unsigned_t*>()) {
            end = std::to_chars(quantity_text, quantity_text + sizeof quantity_text, *u).ptr;
            quantity = static_cast<double>(*u);
        } else if (const auto* n = quantity_value->get_ptr<const Json::number_integer_t*>()) {
            end = std::to_chars(quantity_text, quantity_text + sizeof quantity_text, *n).ptr;
            quantity = static_cast<double>(*n);
        } else {
            throw ReceiptError("Quantité invalide pour l'article '" + std::string(name) +
                               "': " + shown_value(*quantity_value) + " (un nombre entier est attendu)");
        }
        quantity_length = static_cast<std::size_t>(end - quantity_text);
    }

    const double unit_price = fields.price ? _sanitize_price(*fields.price) : 0.0;
    const double line_total = quantity * unit_price;

    // The line is laid out in one buffer and appended in one go: the article
    // cell first, then the quantity, unit price and line total with the blank
    // before each. An unprintable number of decimals fails before the name is
    // measured.
    check_decimals(decimals);
    const std::size_t width = eff_art_width > 0 ? static_cast<std::size_t>(eff_art_width) : 0;
    // Room for the cell, the quantity and two amounts with their blanks, and the LF.
    char buffer[ENCODED_CELL_ROOM + 1 + sizeof quantity_text + 2 * (1 + sizeof(AmountText::text)) + 1];
    char* out = buffer;
    bool cell_encoded = width <= MAX_ENCODED_CELL_WIDTH;
    if (cell_encoded && width > 0) {
        // The name is the only part that can fall outside ASCII. A name that
        // fits code page 858 gives the same bytes alone as inside the whole
        // line; one that does not makes the encoder fold the whole line.
        if (is_ascii(name)) {
            const ArticleCell article = ascii_article_cell(name, width);
            out = std::copy(article.text.begin(), article.text.end(), buffer);
            if (article.cut) *out++ = '.';
            out = std::fill_n(out, article.padding, ' ');
        } else if (char* end = encode_article_cell(name, width, buffer)) {
            out = end;
        } else {
            cell_encoded = false;
        }
    }
    char* const cell_end = out;
    // The fields after the article, each led by its blank.
    char* starts[4];
    starts[0] = out;
    *out++ = ' ';
    if (quantity_length < 2) *out++ = ' ';
    out = std::copy_n(quantity_text, quantity_length, out);
    starts[1] = out;
    *out++ = ' ';
    out = put_amount(out, unit_price, decimals, 7);
    starts[2] = out;
    *out++ = ' ';
    out = put_amount(out, line_total, decimals, static_cast<std::size_t>(std::max(0, 7 + decimals)));
    starts[3] = out;

    const auto fits = static_cast<std::size_t>(std::max(max_width, 0));
    if (cell_encoded && static_cast<std::size_t>(out - buffer) <= fits) {
        *out++ = '\n';
        const std::size_t start = commands.size();
        commands.append(buffer, static_cast<std::size_t>(out - buffer));
        encode_text.recode(commands, start);
        return line_total;
    }
    if (!cell_encoded) {
        // The whole line through the encoder, from its UTF-8 text.
        const ArticleCell article = article_cell(name, width);
        line.assign(article.text);
        if (article.cut) line += '.';
        line.append(article.padding, ' ');
        line.append(cell_end, out);
        if (printed_width(line) <= fits) {
            encode_text.append(commands, line);
            append_lf(commands);
            return line_total;
        }
    }
    const std::string printed_fields[3] = {std::string(starts[0] + 1, starts[1]), std::string(starts[1] + 1, starts[2]),
                                           std::string(starts[2] + 1, starts[3])};
    append_fitted_item_line(commands, name, printed_fields, eff_art_width, max_width, encode_text);
    return line_total;
}

void format_standard_content(Bytes& commands, const Json& receipt_data, int max_width, int article_width,
                             std::string_view currency, const EncodeText& encode_text, int decimals) {
    const Json* items = receipt_items(receipt_data);
    if (!items) return;
    const int eff_art_width = article_width - decimals;

    _append_standard_column_header(commands, max_width, encode_text);
    std::string line;
    line.reserve(96);
    double total = 0.0;
    for (const Json& item : *items)
        total += _append_standard_item_line(commands, line, item, eff_art_width, max_width, decimals, encode_text);
    append_total_line(commands, line, total, max_width, decimals, currency, encode_text);
}

}  // namespace vellora
