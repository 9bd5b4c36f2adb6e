#include "receipt/receipt_composer.h"

#include <algorithm>
#include <climits>
#include <exception>
#include <new>
#include <string>

#include "base/encoding_names.h"
#include "base/paper.h"
#include "base/text_excerpt.h"
#include "receipt/body_lines.h"
#include "receipt/encode_text.h"
#include "receipt/hotel_body.h"
#include "receipt/line_fit.h"
#include "receipt/mixed_body.h"
#include "receipt/receipt_codes.h"
#include "receipt/receipt_error.h"
#include "receipt/sections/free_sections.h"
#include "receipt/standard_body.h"
#include "receipt/text_layout.h"
#include "receipt/value_text.h"
#include "utils/config.h"

namespace vellora {

namespace {

struct Settled {
    std::string printer_width;
    std::string encoding;
    std::string printer_name;  // empty when none was given
    std::string currency;
    int decimals = 0;
    Paper paper = DEFAULT_PAPER;
};

std::string settle_encoding(std::optional<std::string_view> encoding, const std::string& printer_name) {
    if (encoding && *encoding != "auto") return std::string(*encoding);
    if (!printer_name.empty()) {
        return is_pos58_printer(printer_name) ? config_text("pos58_encoding", ASCII_ENCODING)
                                              : config_text("standard_encoding", "cp1252");
    }
    return config_text("default_encoding", "cp1252");
}

int settle_decimals(const Json& receipt_data) {
    std::int64_t decimals = 0;
    if (const Json* value = member(receipt_data, "currency_decimals")) {
        decimals = whole_number(*value, "currency_decimals");
    } else {
        decimals = config_integer("currency_decimals").value_or(0);
    }
    // Half the int range leaves room for later arithmetic on the value, such as `article_width -
    // decimals` in the mixed body, which could otherwise overflow.
    if (decimals < INT_MIN / 2 || decimals > INT_MAX / 2)
        throw ReceiptError("Le champ 'currency_decimals' est hors limites: " + std::to_string(decimals));
    return static_cast<int>(decimals);
}

// Taken in its text form, so a currency that is not a JSON string is printed rather than refused.
std::string settle_currency(const Json& receipt_data) {
    const Json* currency = member(receipt_data, "currency");
    if (!is_given(currency)) return config_text("currency", "FCFA");
    return text_form(*currency);
}

// An object field of the receipt: nullptr when not given, an error when given but no object.
const Json* given_object(const Json& parent, std::string_view key) {
    const Json* value = member(parent, key);
    if (!is_given(value)) return nullptr;
    return &required_object(*value, key);
}

// A text printed on its own: nullptr when not given, an error when given but no text.
const std::string* given_text(const Json& parent, std::string_view key) {
    const Json* value = member(parent, key);
    if (!is_given(value)) return nullptr;
    return &required_text(*value, key);
}

class FixedLayout {
public:
    FixedLayout(Bytes& commands, int max_width, const EncodeText& encode_text)
        : commands_(commands), encode_text_(encode_text), max_width_(max_width) {}

    // Each field is optional, but the title is printed for every header. Centring stays in force
    // from one line to the next until ESC_LEFT, which puts the number, date and client at the
    // left.
    void header(const Json& receipt_data, const Json& header, std::string_view receipt_type) {
        if (const std::string* name = given_text(header, "business_name")) {
            commands_ += ESC_CENTER;
            commands_ += ESC_BOLD_ON;
            commands_ += ESC_DOUBLE_HEIGHT_ON;
            cut_line(*name);
            commands_ += ESC_DOUBLE_HEIGHT_OFF;
            commands_ += ESC_BOLD_OFF;
        }
        if (const std::string* address = given_text(header, "address")) {
            commands_ += ESC_CENTER;
            cut_line(*address);
        }
        if (const Json* phone = member(header, "phone"); is_given(phone)) {
            commands_ += ESC_CENTER;
            label_line("T\u00e9l: ", *phone, "phone", true);
        }
        commands_ += ESC_CENTER;
        commands_ += ESC_BOLD_ON;
        whole_line(type_title(header, receipt_type));
        commands_ += ESC_BOLD_OFF;
        commands_ += ESC_LEFT;
        if (const Json* number = member(header, "receipt_number"); is_given(number))
            label_line("Re\u00e7u #: ", *number, "receipt_number", true);
        if (const Json* date = member(header, "date"); is_given(date)) label_line("Date: ", *date, "date", false);
        // The client comes from the receipt itself, not from its header, yet compose calls this
        // method only when there is a header.
        if (const std::string* client = given_text(receipt_data, "client_info")) cut_line(*client);
    }

    // Blank lines are dropped and the others trimmed. Lines end with CR LF here, unlike the LF
    // used elsewhere in this class, and the closing rule is drawn even if no line was left to
    // print.
    void room_lines(const std::string& room_info) {
        LineSplitter lines(room_info);
        for (std::string_view line; lines.next(line);) {
            const std::string_view trimmed = trim_white_space(line);
            if (trimmed.empty()) continue;
            append_fitting_line(commands_, trimmed, max_width_, encode_text_, "\r\n");
        }
        append_rule(commands_, max_width_);
        commands_ += "\r\n";
    }

    void payment_lines(const Json& footer) {
        if (const Json* method = member(footer, "payment_method"); is_given(method))
            label_line("Mode: ", *method, "payment_method", true);
        if (const std::string* status = given_text(footer, "payment_status")) cut_line(*status);
    }

    void change_block(const Json& change_info) {
        append_lf(commands_);
        append_rule(commands_, max_width_, '=');
        append_lf(commands_);
        commands_ += ESC_BOLD_ON;
        commands_ += ESC_CENTER;
        whole_line("INFORMATION MONNAIE");
        commands_ += ESC_BOLD_OFF;
        commands_ += ESC_LEFT;
        append_rule(commands_, max_width_, '=');
        append_lf(commands_);
        if (const Json* amount = member(change_info, "formatted_amount"); is_given(amount))
            label_line("Montant: ", *amount, "formatted_amount", false);
        if (const Json* status_text = member(change_info, "status_text"); is_given(status_text)) {
            commands_ += ESC_BOLD_ON;
            label_line("Statut: ", *status_text, "status_text", false);
            commands_ += ESC_BOLD_OFF;
        }
        const Json* given_at = member(change_info, "change_given_at");
        if (is_given(member(change_info, "change_given")) && is_given(given_at))
            label_line("Rendue le: ", *given_at, "change_given_at", false);
        if (const Json* status = member(change_info, "status");
            status && status->is_string() && status->get_ref<const std::string&>() == "pending") {
            append_lf(commands_);
            commands_ += ESC_CENTER;
            commands_ += ESC_BOLD_ON;
            whole_line("!!! ATTENTION !!!");
            whole_line("MONNAIE \u00c0 RENDRE");
            commands_ += ESC_BOLD_OFF;
            commands_ += ESC_LEFT;
        }
        append_rule(commands_, max_width_, '=');
        append_lf(commands_);
    }

    // Centring is left on, since compose adds nothing but the feed and the cut after these lines.
    void closing_lines(const Json& footer) {
        append_lf(commands_);
        commands_ += ESC_CENTER;
        for (std::string_view key : {"thank_you_message", "additional_message", "website"})
            if (const std::string* text = given_text(footer, key)) cut_line(*text);
    }

private:
    // The first match wins: receipt type, then the header's own `order_type`, then the prefix of
    // the receipt number, so "ORD-15" gives "COMMANDE". The result is a view of a literal or of
    // the header's text, so it must not outlive the header.
    std::string_view type_title(const Json& header, std::string_view receipt_type) {
        if (receipt_type == "hotel") return "R\u00c9SERVATION";
        if (receipt_type == "mixed") return "R\u00c9SERVATION & CONSO";
        if (const std::string* order_type = given_text(header, "order_type")) return *order_type;
        if (const std::string* number = given_text(header, "receipt_number")) {
            const std::string_view n = *number;
            if (n.starts_with("RES-")) return "R\u00c9SERVATION";
            if (n.starts_with("ORD-")) return "COMMANDE";
            if (n.starts_with("HTL-")) return "H\u00d4TEL";
        }
        return "RE\u00c7U";
    }

    // A text printed whole: at its blanks on several lines when wider than the paper.
    void whole_line(std::string_view text) { append_fitting_line(commands_, text, max_width_, encode_text_); }

    // Prints at most one line, ending in "..." when the text is too long. Both counts must fit
    // because folding can make a text wider than its number of code points; on 32 columns,
    // cut_to_width keeps up to 29 code points and the 3-column mark.
    void cut_line(std::string_view text) {
        if (code_point_count(text) <= static_cast<std::size_t>(max_width_) &&
            printed_width(text) <= static_cast<std::size_t>(max_width_)) {
            whole_line(text);  // nothing to cut: no copy
            return;
        }
        line_.clear();
        append_cut(line_, text, static_cast<std::size_t>(max_width_), "...");
        // Cut by code points; fewer when folding makes the text wider.
        if (printed_width(line_) > static_cast<std::size_t>(max_width_)) line_ = cut_to_width(text, max_width_, "...");
        whole_line(line_);
    }

    // The label and value are put together in scratch space kept for the
    // whole receipt: no allocation per line.
    void label_line(std::string_view label, const Json& value, std::string_view field, bool cut) {
        label_.assign(label);
        append_label_value(label_, value, field);
        if (cut)
            cut_line(label_);
        else
            whole_line(label_);
    }

    Bytes& commands_;
    const EncodeText& encode_text_;
    int max_width_;
    // Must stay separate from label_: label_line passes label_ to cut_line, which clears line_
    // before reading its argument. With a single buffer the text would be gone before it was cut.
    std::string line_;
    std::string label_;
};

// Tells whether the sections bring their own cut, so that compose does not add a second one.
// Anything but an array counts as having none.
bool has_cut_section(const Json& sections) {
    if (!sections.is_array()) return false;
    for (const Json& section : sections) {
        const Json* type = member(section, "type");
        if (type && type->is_string() && type->get_ref<const std::string&>() == "cut") return true;
    }
    return false;
}

// Ten items on 32 columns give 512 + 10 * 56 = 1072 bytes. The buffer still grows if the guess is
// short.
std::size_t expected_size(const Json& receipt_data, int max_width) {
    std::size_t count = 0;
    if (const Json* items = member(receipt_data, "items"); items && items->is_array()) count += items->size();
    if (const Json* sections = member(receipt_data, "sections"); sections && sections->is_array())
        count += sections->size();
    // A first guess only: a list of many empty items must not reserve
    // more than a real receipt could use.
    return std::min<std::size_t>(512 + count * static_cast<std::size_t>(max_width + 24), std::size_t{1} << 20);
}

Bytes compose(const Json& receipt_data, std::string_view receipt_type, std::optional<std::string_view> printer_width,
              std::optional<std::string_view> encoding, std::optional<std::string_view> printer_name,
              CodeRender qr_render, const JobFormat& format) {
    if (!receipt_data.is_object())
        throw ReceiptError("Les données du reçu doivent être un objet JSON (reçu: " + shown_value(receipt_data) + ")");

    Settled s;
    s.printer_width =
        printer_width ? std::string(*printer_width) : config_text("default_printer_width", paper_name(DEFAULT_PAPER));
    s.printer_name = printer_name ? std::string(*printer_name) : std::string();
    s.encoding = settle_encoding(encoding, s.printer_name);
    logger().info("Formatage re\u00e7u: type=" + excerpt(receipt_type) + ", largeur=" + excerpt(s.printer_width) +
                  ", encodage=" + s.encoding);
    if (!s.printer_name.empty()) logger().info("Imprimante: " + excerpt(s.printer_name));

    s.currency = settle_currency(receipt_data);
    s.decimals = settle_decimals(receipt_data);
    s.paper = paper_of(s.printer_width);
    const PaperGeometry& geometry = format.geometry(s.paper);

    const EncodeText encode_text(s.encoding, s.printer_name, format.text_page);
    Bytes commands;
    commands.reserve(expected_size(receipt_data, geometry.columns));
    commands += job_opening(format);
    commands += job_code_page_command(format, s.encoding);
    const CodeRender barcode_render = format.native_barcodes ? CodeRender::native : CodeRender::image;

    if (const Json* sections = member(receipt_data, "sections")) {
        const SectionContext context{commands, geometry.columns, encode_text,    s.currency, s.decimals,
                                     geometry, qr_render,        barcode_render, format.cut};
        format_dynamic_content(receipt_data, context);
        if (has_cut_section(*sections)) {
            append_lf(commands);
        } else {
            commands += "\n\n\n";
            commands += format.cut;
        }
        return commands;
    }

    // The drawer opens while the paper prints.
    append_open_drawer(commands, receipt_data);
    const Json* header = given_object(receipt_data, "header");
    const Json* footer = given_object(receipt_data, "footer");
    const Json* change_info = given_object(receipt_data, "change_info");
    FixedLayout fixed(commands, geometry.columns, encode_text);
    if (header) fixed.header(receipt_data, *header, receipt_type);
    if (const std::string* room_info = given_text(receipt_data, "room_info")) fixed.room_lines(*room_info);

    const int max_width = geometry.columns;
    const int article_width = geometry.article_width;
    if (receipt_type == "hotel") {
        format_hotel_content(commands, receipt_data, max_width, article_width, s.currency, encode_text, s.decimals);
    } else if (receipt_type == "mixed") {
        format_mixed_content(commands, receipt_data, max_width, article_width, s.currency, encode_text, s.decimals);
    } else {
        if (receipt_type != "standard" && receipt_type != "food" && receipt_type != "drink")
            logger().warning("Type de re\u00e7u inconnu: " + excerpt(receipt_type) +
                             ", utilisation du format standard");
        format_standard_content(commands, receipt_data, max_width, article_width, s.currency, encode_text, s.decimals);
    }

    // The QR code follows the totals.
    append_receipt_qr(receipt_data, {commands, max_width, encode_text, s.currency, s.decimals, geometry, qr_render,
                                     barcode_render, format.cut});
    if (footer) fixed.payment_lines(*footer);
    if (change_info) fixed.change_block(*change_info);
    if (footer) fixed.closing_lines(*footer);
    commands += "\n\n\n";
    commands += format.cut;
    return commands;
}

}  // namespace

Bytes format_receipt(const Json& receipt_data, std::string_view receipt_type,
                     std::optional<std::string_view> printer_width, std::optional<std::string_view> encoding,
                     std::optional<std::string_view> printer_name, CodeRender qr_render, const JobFormat& format) {
    std::string failure;
    try {
        return compose(receipt_data, receipt_type, printer_width, encoding, printer_name, qr_render, format);
    } catch (const ReceiptError& e) {
        logger().error(std::string("Erreur lors du formatage du re\u00e7u: ") + e.what());
        throw;
    } catch (const std::bad_alloc&) {
        failure = "mémoire insuffisante pour composer le reçu";
    } catch (const std::exception& e) {
        failure = std::string("erreur inattendue: ") + e.what();
    }
    logger().error("Erreur lors du formatage du re\u00e7u: " + failure);
    throw ReceiptError(failure);
}

}  // namespace vellora
