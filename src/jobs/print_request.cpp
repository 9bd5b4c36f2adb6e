#include "jobs/print_request.h"

#include <utility>

#include "base/text_excerpt.h"
#include "jobs/request_members.h"
#include "receipt/receipt_codes.h"
#include "receipt/sections/section_types.h"
#include "utils/log.h"

namespace vellora::jobs {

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
        if (auto render = body.find("render");
            render != body.end() && !(render->is_string() && (*render == "native" || *render == "image")))
            errors.add(
                [&] { return "'render' doit valoir 'native' ou 'image' (reçu: " + shown(body, "render") + ")"; });
        if (auto sections = data->find("sections"); sections != data->end()) {
            check_sections(*sections, errors);
        } else {
            check_items(*data, errors);
            std::vector<std::string> problems;
            validate_receipt_codes(*data, problems);
            for (std::string& problem : problems) errors.add([&] { return std::move(problem); });
        }
    } else if (type_is_text && type == "raw") {
        if (!member_given(body, "text"))
            errors.add([] { return std::string("Champ 'text' requis pour le type 'raw'"); });
    } else {
        errors.add([&] { return "Type '" + excerpt(type) + "' non supporté. Utiliser 'receipt' ou 'raw'"; });
    }
    return std::move(errors).finish();
}

std::vector<std::string> check_print_request(const Json& body, std::string_view log_prefix) {
    if (!body.is_object()) throw BodyNotAnObject("le corps de la requête doit être un objet JSON");
    logger().info(std::string(log_prefix) + ", type: " + (has(body, "type") ? shown(body, "type") : "inconnu"));
    return validate_print_request(body);
}

}  // namespace vellora::jobs
