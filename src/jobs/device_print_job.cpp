#include "jobs/device_print_job.h"

#include <stdexcept>
#include <utility>

#include "base/encoding_names.h"
#include "base/paper.h"
#include "base/text_excerpt.h"
#include "device/printer_profiles.h"
#include "escpos/text_encoding.h"
#include "jobs/printer_language.h"
#include "jobs/request_job.h"
#include "jobs/request_members.h"
#include "receipt/receipt_composer.h"
#include "utils/config.h"

namespace vellora::jobs {

DeviceJob compose_device_job(const Json& body, std::optional<std::string_view> printer_name, const Json& settings) {
    const std::string type = member_text(body, "type", "receipt");
    if (type == "raw") {
        auto text = body.find("text");
        if (text != body.end() && !text->is_null() && !text->is_string()) {
            throw std::invalid_argument("'text' doit etre un texte");
        }
        return {safe_encode_french(member_text(body, "text", ""), ASCII_ENCODING), {}};
    }
    if (type != "receipt") return {std::nullopt, "Type '" + excerpt(type) + "' non supporte"};
    const std::string name(printer_name.value_or(""));
    const PrinterProfile* profile = nullptr;
    if (auto it = body.find("profile"); it != body.end() && !it->is_null()) {
        const std::string wanted = member_text(body, "profile", "");
        profile = find_printer_profile(wanted);
        if (!profile)
            return {std::nullopt, "Profil d'imprimante inconnu : '" + excerpt(wanted) +
                                      "' (profils valides : " + profile_name_list() + ")"};
    } else {
        profile = choose_profile(profile_setting(name, settings), name).profile;
    }
    const JobFormat format = job_format(*profile);
    std::optional<std::string> width = setting_text(settings, "default_printer_width", paper_name(DEFAULT_PAPER));
    if (auto it = body.find("printer_width"); it != body.end()) {
        width = it->is_null() ? std::nullopt : std::optional(member_text(body, "printer_width", ""));
    }
    static const Json no_data = Json::object();
    const auto data = body.find("data");
    const Json& receipt_data = data == body.end() ? no_data : *data;
    Bytes job = format_receipt(receipt_data, member_text(body, "receipt_type", "standard"),
                               width ? std::optional<std::string_view>(*width) : std::nullopt, ASCII_ENCODING,
                               printer_name, qr_render_of(body, name, settings, format), format);
    // Without a width the composer took the settings' one: the translation draws on the same paper.
    const Paper paper = paper_of(width ? *width : config_text("default_printer_width", paper_name(DEFAULT_PAPER)));
    return {in_printer_language(std::move(job), *profile, paper), {}};
}

}  // namespace vellora::jobs
