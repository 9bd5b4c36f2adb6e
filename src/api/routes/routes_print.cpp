#include "jobs/print_request.h"

#include <httplib.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "api/http/application.h"
#include "jobs/delivery_answer.h"
#include "api/http/json_io.h"
#include "jobs/queued_print.h"
#include "jobs/request_members.h"
#include "api/routes/route_modules.h"
#include "device/print_transports.h"
#include "device/printer_discovery.h"
#include "escpos/text_encoding.h"
#include "receipt/receipt_codes.h"
#include "receipt/receipt_composer.h"
#include "receipt/sections/section_types.h"
#include "base/text_excerpt.h"
#include "utils/config.h"

namespace vellora {

namespace {

bool has(const Json& object, std::string_view key) { return object.find(key) != object.end(); }

// A member as the messages show it: "None" when missing or null, long values cut.
std::string shown(const Json& object, std::string_view key) {
    auto it = object.find(key);
    return it == object.end() ? "None" : excerpt(display_value(*it));
}

// The messages of one validation: the first MAX_SHOWN_ERRORS in full, the
// rest only counted, so a body of a million bad items neither builds nor
// answers a million texts.
class ErrorList {
public:
    // The messages, with one line counting those left out.
    std::vector<std::string> finish() && {
        if (hidden_ > 0) {
            const char* plural = hidden_ > 1 ? "s" : "";
            shown_.push_back("… et " + std::to_string(hidden_) + " autre" + plural + " erreur" + plural +
                             " non affichée" + plural);
        }
        return std::move(shown_);
    }

    bool full() const { return shown_.size() >= MAX_SHOWN_ERRORS; }
    // The text is built only while there is room for it.
    template <typename MakeText>
    void add(MakeText&& make_text) {
        if (full()) {
            ++hidden_;
        } else {
            shown_.push_back(make_text());
        }
    }

private:
    std::vector<std::string> shown_;
    std::size_t hidden_ = 0;
};

// Booleans count as numbers, as they do for the web application's server side.
bool is_number_like(const Json& value) { return value.is_number() || value.is_boolean(); }

void check_sections(const Json& sections, ErrorList& errors) {
    if (!sections.is_array()) {
        errors.add([] { return std::string("'data.sections' doit être une liste"); });
        return;
    }
    std::vector<std::string> problems;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const Json& section = sections[i];
        const auto at = [i] { return "Section " + std::to_string(i); };
        if (!section.is_object()) {
            errors.add([&] { return at() + ": doit être un objet JSON"; });
            continue;
        }
        auto type_it = section.find("type");
        const bool is_text = type_it != section.end() && type_it->is_string();
        const SectionType* type = is_text ? find_section_type(type_it->get_ref<const std::string&>()) : nullptr;
        if (!type) {
            errors.add([&] {
                return at() + ": type '" + shown(section, "type") + "' inconnu. Types valides: " + section_type_list();
            });
            continue;
        }
        if (!type->validate) continue;
        problems.clear();
        type->validate(section, problems);
        for (const std::string& problem : problems)
            errors.add([&] { return at() + " (" + std::string(type->name) + "): " + problem; });
    }
}

void check_items(const Json& data, ErrorList& errors) {
    auto items_it = data.find("items");
    static const Json no_items = Json::array();
    const Json& items = items_it == data.end() ? no_items : *items_it;  // no copy of the request's list
    if (!items.is_array()) {
        errors.add([] { return std::string("'data.items' doit être une liste"); });
        return;
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Json& item = items[i];
        const auto at = [i] { return "Item " + std::to_string(i); };
        if (!item.is_object()) {
            errors.add([&] { return at() + ": doit être un objet JSON"; });
            continue;
        }
        if (!has(item, "name")) errors.add([&] { return at() + ": champ 'name' manquant"; });
        for (const char* member : {"price", "quantity"}) {
            auto it = item.find(member);
            if (it == item.end()) {
                errors.add([&] { return at() + ": champ '" + member + "' manquant"; });
            } else if (!is_number_like(*it)) {
                errors.add([&] { return at() + ": '" + member + "' doit être un nombre"; });
            }
        }
    }
}

// The printer position: the body's printer_id when present (null names no
// printer), else the setting. Throws for a value that is not a whole number.
std::optional<std::int64_t> requested_printer_id(const Json& body) {
    auto it = body.find("printer_id");
    if (it == body.end()) return config_integer("default_printer_id");
    if (it->is_null()) return std::nullopt;
    if (!it->is_number_integer()) {
        throw std::invalid_argument("printer_id doit être un nombre entier, reçu: " + compact_json(*it));
    }
    return it->get<std::int64_t>();
}

void print_endpoint(const httplib::Request& req, httplib::Response& res) {
    try {
        const auto body = read_print_request(req, res, "Requête d'impression reçue");
        if (!body) return;
        const auto printer_id = requested_printer_id(*body);
        if (!printer_id) {
            return send_json_error(res, 400,
                                   "Aucune imprimante par défaut configurée et aucun ID d'imprimante spécifié");
        }
        const auto printers = get_printers();
        if (*printer_id < 0 || *printer_id >= static_cast<std::int64_t>(printers.size())) {
            return send_json_error(res, 404, "Imprimante avec ID " + std::to_string(*printer_id) + " non trouvée");
        }
        const PrinterRecord& printer = printers[static_cast<std::size_t>(*printer_id)];
        const std::string connection = printer.connection_type.value_or("usb");
        const std::string width = member_text(*body, "printer_width", printer.width);
        logger().info("Impression sur " + printer.name + " (" + connection + "), largeur: " + width);

        const Bytes job = print_request_job(*body, width, printer.name);
        if (queue_requested(req)) return accept_queued_job(req, res, *body, job, queue::printer_record_target(printer));

        DeliveryOutcome delivery;
        const bool confirm = confirm_delivery_asked(*body);
        const bool sent = print_smart(printer, job, confirm ? &delivery : nullptr);
        send_print_answer(res, sent, confirm ? &delivery : nullptr, "Échec de l'impression sur " + printer.name,
                          {{"status", "success"},
                           {"message", "Donnees imprimees sur " + printer.name},
                           {"printer_width", width},
                           {"encoding_used", "ascii"},
                           {"connection_type", connection},
                           {"universal_ascii", true},
                           {"conversion_applied", true}});
    } catch (const std::exception& e) {
        logger().error(std::string("Erreur lors de l'impression: ") + e.what());
        send_json_error(res, 500, e.what());
    }
}

}  // namespace

std::vector<std::string> validate_print_request(const Json& body) {
    ErrorList errors;
    auto type_it = body.find("type");
    const std::string type = type_it == body.end() ? "receipt" : display_value(*type_it);
    const bool type_is_text = type_it == body.end() || type_it->is_string();

    if (type_is_text && type == "receipt") {
        auto data = body.find("data");
        if (data == body.end() || data->is_null()) return {"Champ 'data' manquant"};
        if (!data->is_object()) return {"'data' doit être un objet JSON"};
        if (auto render = body.find("render"); render != body.end() &&
                                                 !(render->is_string() && (*render == "native" || *render == "image")))
            errors.add([&] { return "'render' doit valoir 'native' ou 'image' (reçu: " + shown(body, "render") + ")"; });
        if (auto sections = data->find("sections"); sections != data->end()) {
            check_sections(*sections, errors);
        } else {
            check_items(*data, errors);
            std::vector<std::string> problems;
            validate_receipt_codes(*data, problems);
            for (std::string& problem : problems) errors.add([&] { return std::move(problem); });
        }
    } else if (type_is_text && type == "raw") {
        if (!member_given(body, "text")) errors.add([] { return std::string("Champ 'text' requis pour le type 'raw'"); });
    } else {
        errors.add([&] { return "Type '" + excerpt(type) + "' non supporté. Utiliser 'receipt' ou 'raw'"; });
    }
    return std::move(errors).finish();
}

std::optional<Json> read_print_request(const httplib::Request& req, httplib::Response& res,
                                      std::string_view log_prefix) {
    auto body = read_json_body(req, res, "Aucune donnée reçue");
    if (!body) {
        logger().info(std::string(log_prefix) + ", type: inconnu");
        return std::nullopt;
    }
    if (!body->is_object()) throw BodyNotAnObject("le corps de la requête doit être un objet JSON");
    logger().info(std::string(log_prefix) + ", type: " + (has(*body, "type") ? shown(*body, "type") : "inconnu"));
    if (auto errors = validate_print_request(*body); !errors.empty()) {
        send_json(res, 400, {{"status", "error"}, {"message", "Données invalides"}, {"errors", errors}});
        return std::nullopt;
    }
    return body;
}

// How QR codes without their own "render" print: the request's "render",
// else the printer's "qr_render" in the settings' "printers" entry named
// after it, else natively.
CodeRender qr_render_of(const Json& body, const std::string& printer_name) {
    const auto is_image = [](const Json* value) {
        return value && value->is_string() && value->get_ref<const std::string&>() == "image";
    };
    if (const auto it = body.find("render"); it != body.end()) return is_image(&*it) ? CodeRender::image : CodeRender::native;
    const Json& settings = config();
    const auto printers = settings.find("printers");
    if (printers == settings.end() || !printers->is_object()) return CodeRender::native;
    const auto entry = printers->find(printer_name);
    if (entry == printers->end() || !entry->is_object()) return CodeRender::native;
    const auto setting = entry->find("qr_render");
    return setting != entry->end() && is_image(&*setting) ? CodeRender::image : CodeRender::native;
}

Bytes print_request_job(const Json& body, const std::string& width, const std::string& printer_name) {
    if (member_text(body, "type", "receipt") == "raw") {
        const Json& text = body["text"];
        if (!text.is_string()) throw std::invalid_argument("'text' doit être un texte");
        return safe_encode_french(text.get<std::string>(), "ascii", printer_name);
    }
    // A reference, not a copy: copying a value costs a call per level of nesting.
    static const Json no_data = Json::object();
    const auto data = body.find("data");
    const Json& receipt_data = data == body.end() ? no_data : *data;
    return format_receipt(receipt_data, member_text(body, "receipt_type", "standard"), width, "ascii", printer_name,
                          qr_render_of(body, printer_name));
}

void register_print_routes(Application& app) {
    add_route(app, "POST", "/print",
              [](const httplib::Request& req, httplib::Response& res, const RouteParams&) { print_endpoint(req, res); });
}

}  // namespace vellora
