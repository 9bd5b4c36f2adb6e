// GET / (the home page of the static folder) and GET /health.
#include <httplib.h>

#include "api/http/application.h"
#include "api/http/file_answer.h"
#include "api/http/json_io.h"
#include "api/routes/health.h"
#include "api/services.h"

namespace vellora {

void register_home_routes(Application& app, const Services& services) {
    add_route(app, "GET", "/",
              [dir = app.static_dir](const httplib::Request& req, httplib::Response& res, const RouteParams&) {
                  send_file(req, res, dir / "index.html");
              });
    add_route(app, "GET", "/health",
              [&settings = services.settings](const httplib::Request&, httplib::Response& res, const RouteParams&) {
                  send_json(res, 200, health_payload(settings));
              });
}

}  // namespace vellora
