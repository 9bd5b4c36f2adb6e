#include "jobs/request_job.h"

#include <stdexcept>

#include "base/encoding_names.h"
#include "escpos/text_encoding.h"
#include "jobs/request_members.h"
#include "receipt/receipt_composer.h"

namespace vellora::jobs {

namespace {

// A member of the printer's entry in the settings' "printers" (keyed by
// printer name), or nullptr.
const Json* printer_setting(const std::string& printer_name, const Json& settings, std::string_view key) {
    const auto printers = settings.find("printers");
    if (printers == settings.end() || !printers->is_object()) return nullptr;
    const auto entry = printers->find(printer_name);
    if (entry == printers->end() || !entry->is_object()) return nullptr;
    const auto setting = entry->find(key);
    return setting == entry->end() ? nullptr : &*setting;
}

}  // namespace

CodeRender qr_render_of(const Json& body, const std::string& printer_name, const Json& settings,
                        const JobFormat& format) {
    const auto is_image = [](const Json* value) {
        return value && value->is_string() && value->get_ref<const std::string&>() == "image";
    };
    if (const auto it = body.find("render"); it != body.end())
        return is_image(&*it) ? CodeRender::image : CodeRender::native;
    if (const Json* setting = printer_setting(printer_name, settings, "qr_render"))
        return is_image(setting) ? CodeRender::image : CodeRender::native;
    return format.native_qr ? CodeRender::native : CodeRender::image;
}

std::optional<std::string_view> profile_setting(const std::string& printer_name, const Json& settings) {
    const Json* setting = printer_setting(printer_name, settings, "profile");
    if (!setting || !setting->is_string()) return std::nullopt;
    return setting->get_ref<const std::string&>();
}

ProfileChoice printer_profile(const PrinterRecord& record, const Json& settings) {
    return choose_profile(profile_setting(record.name, settings), record);
}

Bytes print_request_job(const Json& body, const std::string& width, const std::string& printer_name,
                        const Json& settings, const JobFormat& format) {
    if (member_text(body, "type", "receipt") == "raw") {
        const Json& text = body["text"];
        if (!text.is_string()) throw std::invalid_argument("'text' doit être un texte");
        return safe_encode_french(text.get<std::string>(), ASCII_ENCODING, printer_name);
    }
    // A reference, not a copy: copying a value costs a call per level of nesting.
    static const Json no_data = Json::object();
    const auto data = body.find("data");
    const Json& receipt_data = data == body.end() ? no_data : *data;
    return format_receipt(receipt_data, member_text(body, "receipt_type", "standard"), width, ASCII_ENCODING,
                          printer_name, qr_render_of(body, printer_name, settings, format), format);
}

}  // namespace vellora::jobs
