#include "api/app.h"

#include "api/http/cross_origin.h"
#include "api/routes/home_page.h"
#include "api/routes/route_groups.h"
#include "platform/environment.h"
#include "utils/config.h"

namespace vellora {

Application create_app(const Services& services) {
    Application app;
    app.static_dir = std::filesystem::current_path() / "static";
    app.machine_name = platform::host_name();
    app.allowed_origins = build_allowed_origins(setting_value(services.settings, "allowed_origins", Json()));
    app.settings = &services.settings;
    create_static_content(app.static_dir);
    register_routes(app, services);
    return app;
}

}  // namespace vellora
