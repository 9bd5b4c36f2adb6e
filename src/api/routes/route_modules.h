#pragma once

namespace vellora {

struct Application;

// Each route module adds its routes to the table with one function, and
// register_routes calls them all, in the order of the route table.
void register_frame_routes(Application& app);   // "/" and "/health"
void register_static_route(Application& app);   // "/static/..."
void register_diagnostic_routes(Application& app);  // "/printers", tests and encoding reports
void register_print_routes(Application& app);       // "/print"
void register_preview_routes(Application& app);     // "/preview"
void register_bluetooth_routes(Application& app);  // "/bluetooth/..."
void register_network_routes(Application& app);    // "/network/..."
void register_client_script_route(Application& app);  // "/vellora.js"
void register_status_routes(Application& app);     // "/printers/{id}/status", "/network/status/{ip}"
void register_job_routes(Application& app);        // "/jobs/...": the print queue

void register_routes(Application& app);

}  // namespace vellora
