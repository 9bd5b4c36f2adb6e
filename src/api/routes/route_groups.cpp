#include "api/routes/route_groups.h"

#include "api/http/application.h"
#include "api/services.h"

namespace vellora {

// Each group's routes_<group>.cpp defines its function: a new group is that
// file, its declaration and its row.
void register_home_routes(Application& app, const Services& services);
void register_diagnostic_routes(Application& app, const Services& services);
void register_print_routes(Application& app, const Services& services);
void register_preview_routes(Application& app, const Services& services);
void register_bluetooth_routes(Application& app, const Services& services);
void register_network_routes(Application& app, const Services& services);
void register_client_script_route(Application& app, const Services& services);
void register_status_routes(Application& app, const Services& services);
void register_job_routes(Application& app, const Services& services);
void register_static_route(Application& app, const Services& services);

namespace {

using RegisterRoutes = void (*)(Application&, const Services&);

// When patterns overlap, the first group's route is taken.
constexpr RegisterRoutes ROUTE_GROUPS[] = {
    register_home_routes,          // "/" and "/health"
    register_diagnostic_routes,    // "/printers", tests and encoding reports
    register_print_routes,         // "/print"
    register_preview_routes,       // "/preview"
    register_bluetooth_routes,     // "/bluetooth/..."
    register_network_routes,       // "/network/..."
    register_client_script_route,  // "/vellora.js"
    register_status_routes,        // "/printers/{id}/status", "/network/status/{ip}"
    register_job_routes,           // "/jobs/...": the print queue
    register_static_route,         // "/static/..."
};

}  // namespace

void register_routes(Application& app, const Services& services) {
    for (const RegisterRoutes add : ROUTE_GROUPS) add(app, services);
}

}  // namespace vellora
