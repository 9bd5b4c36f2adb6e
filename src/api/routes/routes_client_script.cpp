#include <httplib.h>

#include "api/http/application.h"
#include "api/routes/client_script_text.h"
#include "api/services.h"

namespace vellora {

void register_client_script_route(Application& app, const Services&) {
    add_route(app, "GET", "/vellora.js", [](const httplib::Request&, httplib::Response& res, const RouteParams&) {
        // Fixed for the life of this program; a new version comes with a restart.
        res.set_header("Cache-Control", "public, max-age=3600");
        const std::string_view text = client_script_text();
        res.set_content(std::string(text), "text/javascript; charset=utf-8");
    });
}

}  // namespace vellora
