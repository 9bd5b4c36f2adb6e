#include "api/app.h"

#include "api/http/cross_origin.h"
#include "api/routes/home_page.h"
#include "api/routes/route_modules.h"
#include "platform/environment.h"
#include "utils/config.h"

namespace vellora {

Application create_app() {
    Application app;
    app.static_dir = std::filesystem::current_path() / "static";
    app.machine_name = platform::host_name();
    const Json& cfg = config();
    auto configured = cfg.find("allowed_origins");
    app.allowed_origins = build_allowed_origins(configured == cfg.end() ? Json() : *configured);
    create_static_content(app.static_dir);
    register_routes(app);
    return app;
}

}  // namespace vellora
