#include <httplib.h>

#include <algorithm>
#include <exception>
#include <functional>

#include "api/http/application.h"
#include "api/http/json_io.h"
#include "api/http/query_values.h"
#include "api/routes/print_exchange.h"
#include "api/services.h"
#include "base/ascii_case.h"
#include "base/json.h"
#include "base/text_excerpt.h"
#include "device/bluetooth_utils.h"
#include "device/print_target.h"
#include "jobs/delivery_answer.h"
#include "jobs/device_print_job.h"
#include "jobs/request_members.h"
#include "utils/log.h"

namespace vellora {

namespace {

constexpr int DEFAULT_SCAN_SECONDS = 8;
constexpr int MIN_SCAN_SECONDS = 3;
constexpr int MAX_SCAN_SECONDS = 30;

constexpr const char* INSTALL_HINT =
    "Activez le Bluetooth et branchez un adaptateur. Linux: installez bluez et libbluetooth3 puis demarrez "
    "le service bluetooth. Windows: installez le pilote Bluetooth de l'adaptateur.";

void bluetooth_ports(const httplib::Request&, httplib::Response& res, const RouteParams&) {
    Json all = Json::array();
    Json bluetooth = Json::array();
    for (const auto& entry : get_all_com_ports()) {
        if (entry.is_bluetooth) bluetooth.push_back(to_json(entry));
        all.push_back(to_json(entry));
    }
    send_json(res, 200,
              Json{{"status", "success"},
                   {"bluetooth_ports", bluetooth},
                   {"all_ports", all},
                   {"count_bluetooth", bluetooth.size()},
                   {"count_total", all.size()},
                   {"note", "Appairez d'abord l'imprimante BT dans les parametres Windows"}});
}

void bluetooth_discover(const httplib::Request& req, httplib::Response& res, const RouteParams&) {
    const int duration = std::clamp(query_whole_number(req, "duration").value_or(DEFAULT_SCAN_SECONDS),
                                    MIN_SCAN_SECONDS, MAX_SCAN_SECONDS);
    const BluetoothScan scan = discover_bluetooth_devices(duration);
    if (scan.error) {
        return send_json(res, 503, Json{{"status", "error"}, {"message", *scan.error}, {"install", INSTALL_HINT}});
    }
    Json devices = Json::array();
    Json printers = Json::array();
    for (const auto& device : scan.devices) {
        if (device.is_printer) printers.push_back(to_json(device));
        devices.push_back(to_json(device));
    }
    send_json(res, 200,
              Json{{"status", "success"},
                   {"devices", devices},
                   {"printers", printers},
                   {"count", devices.size()},
                   {"scan_duration", duration}});
}

void bluetooth_print(const httplib::Request& req, httplib::Response& res, const Services& services) {
    try {
        const auto body = read_json_body(req, res, "Aucune donnee recue");
        if (!body) return;
        jobs::require_json_object(*body);
        auto member = body->find("connection");
        if (member != body->end() && !member->is_string()) {
            throw std::invalid_argument("'connection' doit etre un texte");
        }
        const std::string connection = ascii_lower(jobs::member_text(*body, "connection", "com"));

        // The job is composed before the connection is looked at.
        const auto job = jobs::compose_device_job(*body, std::nullopt, services.settings);
        if (!job.bytes) return send_json_error(res, 400, job.refusal);
        const Bytes& bytes = *job.bytes;

        std::string target;
        std::function<bool(DeliveryOutcome*)> send;
        if (connection == "com") {
            if (!jobs::member_given(*body, "port"))
                return send_json_error(res, 400, "'port' requis pour connexion COM");
            target = jobs::member_text(*body, "port", "");
            const int baudrate = jobs::member_whole_number(*body, "baudrate", 9600);
            if (queue_requested(req)) {
                return accept_queued_job(req, res, services.print_queue, *body, bytes, serial_target(target, baudrate));
            }
            send = [&, baudrate](DeliveryOutcome* delivery) {
                return print_via_com_port(target, bytes, baudrate, std::chrono::seconds(5), delivery);
            };
        } else if (connection == "socket") {
            if (!jobs::member_given(*body, "address")) {
                return send_json_error(res, 400, "'address' requis pour connexion socket");
            }
            target = jobs::member_text(*body, "address", "");
            const int channel = jobs::member_whole_number(*body, "rfcomm_port", 1);
            if (queue_requested(req)) {
                return accept_queued_job(req, res, services.print_queue, *body, bytes, rfcomm_target(target, channel));
            }
            send = [&, channel](DeliveryOutcome* delivery) {
                return print_via_bluetooth_socket(target, bytes, channel, std::chrono::seconds(10), delivery);
            };
        } else {
            return send_json_error(res, 400,
                                   "Connexion '" + excerpt(connection) + "' inconnue. Utilisez 'com' ou 'socket'");
        }

        send_answer(res, jobs::send_now(*body, send, "Echec impression Bluetooth vers " + target,
                                        Json{{"status", "success"},
                                             {"message", "Impression Bluetooth OK vers " + target},
                                             {"connection", connection},
                                             {"target", target}}));
    } catch (const std::exception& e) {
        logger().error(std::string("Erreur impression Bluetooth: ") + e.what());
        send_json_error(res, 500, e.what());
    }
}

void bluetooth_test_com(const httplib::Request&, httplib::Response& res, const RouteParams& params) {
    const std::string& port = params.text("port");
    if (!test_bluetooth_printer_com(port)) return send_json_error(res, 500, "Echec test BT sur " + port);
    send_json(res, 200, Json{{"status", "success"}, {"message", "Test BT COM OK sur " + port}, {"port", port}});
}

void bluetooth_test_socket(const httplib::Request& req, httplib::Response& res, const RouteParams& params) {
    const std::string& address = params.text("address");
    const int rfcomm_port = query_whole_number(req, "rfcomm_port").value_or(1);
    if (!test_bluetooth_printer_socket(address, rfcomm_port)) {
        return send_json_error(res, 500, "Echec test BT vers " + address);
    }
    send_json(res, 200,
              Json{{"status", "success"},
                   {"message", "Test BT socket OK vers " + address},
                   {"address", address},
                   {"rfcomm_port", rfcomm_port}});
}

}  // namespace

void register_bluetooth_routes(Application& app, const Services& services) {
    add_route(app, "GET", "/bluetooth/ports", bluetooth_ports);
    add_route(app, "GET", "/bluetooth/discover", bluetooth_discover);
    add_route(app, "POST", "/bluetooth/print",
              [services](const httplib::Request& req, httplib::Response& res, const RouteParams&) {
                  bluetooth_print(req, res, services);
              });
    add_route(app, "GET", "/bluetooth/test-com/{port:path}", bluetooth_test_com);
    add_route(app, "GET", "/bluetooth/test-socket/{address:path}", bluetooth_test_socket);
}

}  // namespace vellora
