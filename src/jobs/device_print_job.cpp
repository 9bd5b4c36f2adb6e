#include "jobs/device_print_job.h"

#include <stdexcept>

#include "api/http/json_io.h"
#include "jobs/request_members.h"
#include "jobs/print_request.h"
#include "escpos/text_encoding.h"
#include "receipt/receipt_composer.h"
#include "base/text_excerpt.h"
#include "utils/config.h"

namespace vellora {

std::optional<Bytes> compose_device_job(const Json& body, std::optional<std::string_view> printer_name,
                                        httplib::Response& res) {
    const std::string type = member_text(body, "type", "receipt");
    if (type == "raw") {
        auto text = body.find("text");
        if (text != body.end() && !text->is_null() && !text->is_string()) {
            throw std::invalid_argument("'text' doit etre un texte");
        }
        return safe_encode_french(member_text(body, "text", ""), "ascii");
    }
    if (type != "receipt") {
        send_json_error(res, 400, "Type '" + excerpt(type) + "' non supporte");
        return std::nullopt;
    }
    std::optional<std::string> width = config_text("default_printer_width", "58mm");
    if (auto it = body.find("printer_width"); it != body.end()) {
        width = it->is_null() ? std::nullopt : std::optional(member_text(body, "printer_width", ""));
    }
    static const Json no_data = Json::object();
    const auto data = body.find("data");
    const Json& receipt_data = data == body.end() ? no_data : *data;
    return format_receipt(receipt_data, member_text(body, "receipt_type", "standard"),
                          width ? std::optional<std::string_view>(*width) : std::nullopt, "ascii", printer_name,
                          qr_render_of(body, std::string(printer_name.value_or(""))));
}

}  // namespace vellora
