#include "api/routes/health.h"

#include "api/http/local_time_text.h"
#include "base/encoding_names.h"
#include "base/paper.h"
#include "utils/config.h"

namespace vellora {

Json health_payload(const Json& settings) {
    Json body = Json::object();
    body["status"] = "ok";
    body["version"] = VERSION;
    body["time"] = local_time_text();
    body["default_printer"] = setting_value(settings, "default_printer_name", nullptr);
    body["default_printer_width"] = setting_value(settings, "default_printer_width", paper_name(DEFAULT_PAPER));
    body["default_encoding"] = ASCII_ENCODING;
    body["universal_ascii"] = true;
    body["ascii_support"] = true;
    body["french_conversion"] = true;
    body["all_printers_ascii"] = setting_value(settings, "force_ascii_for_all", true);
    body["smart_fallback"] = setting_value(settings, "smart_fallback", true);
    return body;
}

}  // namespace vellora
