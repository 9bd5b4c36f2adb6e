#include "api/routes/route_modules.h"

#include "api/http/application.h"

namespace vellora {

void register_routes(Application& app) {
    register_frame_routes(app);
    register_diagnostic_routes(app);
    register_print_routes(app);
    register_preview_routes(app);
    register_bluetooth_routes(app);
    register_network_routes(app);
    register_client_script_route(app);
    register_status_routes(app);
    register_job_routes(app);
    register_static_route(app);
}

}  // namespace vellora
