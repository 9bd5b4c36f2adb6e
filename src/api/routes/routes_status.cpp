// What a printer says of itself: the status routes.
#include <httplib.h>

#include "api/http/application.h"
#include "api/http/json_io.h"
#include "api/http/query_values.h"
#include "api/routes/printer_from_path.h"
#include "api/services.h"
#include "device/printer_status.h"

namespace vellora {

namespace {

void printer_status_endpoint(const httplib::Request&, httplib::Response& res, const RouteParams& params) {
    const auto printer = find_printer(params, res);
    if (!printer) return;
    const auto target = print_target_of(*printer);
    if (!target) {
        return send_json(res, 200,
                         to_json(status_unknown("printer", "Aucune adresse configurée pour " + printer->name)));
    }
    send_json(res, 200, to_json(read_printer_status(*target)));
}

void network_status_endpoint(const httplib::Request& req, httplib::Response& res, const RouteParams& params) {
    const int tcp_port = query_whole_number(req, "port").value_or(9100);
    send_json(res, 200, to_json(read_printer_status(PrintTarget{TransportKind::tcp, params.text("ip"), tcp_port})));
}

}  // namespace

void register_status_routes(Application& app, const Services&) {
    add_route(app, "GET", "/printers/{printer_id:int}/status", printer_status_endpoint);
    add_route(app, "GET", "/network/status/{ip:path}", network_status_endpoint);
}

}  // namespace vellora
