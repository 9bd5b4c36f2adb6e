#include <httplib.h>

#include <exception>

#include "api/http/application.h"
#include "api/http/json_io.h"
#include "api/http/query_values.h"
#include "api/routes/print_exchange.h"
#include "api/services.h"
#include "base/encoding_names.h"
#include "base/json.h"
#include "device/print_target.h"
#include "device/print_transports.h"
#include "escpos/text_encoding.h"
#include "jobs/delivery_answer.h"
#include "jobs/device_print_job.h"
#include "jobs/request_members.h"
#include "utils/log.h"

namespace vellora {

namespace {

constexpr int RAW_PRINTING_PORT = 9100;

Bytes network_test_ticket(const std::string& ip, int tcp_port) {
    const std::string name = "network_" + ip;
    Bytes ticket = get_robust_init_command(name);
    for (const std::string& line :
         {std::string("=== TEST RESEAU ==="), "IP: " + ip + ":" + std::to_string(tcp_port),
          std::string("Cafe francais"), std::string("Hotel de luxe"), std::string("15,50 EUR"), std::string(18, '=')}) {
        ticket += safe_encode_french(line, ASCII_ENCODING) + "\n";
    }
    ticket += get_robust_cut_command(name);
    return ticket;
}

void network_test_endpoint(const httplib::Request& req, httplib::Response& res, const RouteParams& params) {
    const std::string& ip = params.text("ip");
    const int tcp_port = query_whole_number(req, "port").value_or(RAW_PRINTING_PORT);
    const std::string target = ip + ":" + std::to_string(tcp_port);
    if (!print_via_network(ip, network_test_ticket(ip, tcp_port), tcp_port)) {
        return send_json_error(res, 500, "Echec connexion TCP vers " + target);
    }
    send_json(
        res, 200,
        Json{{"status", "success"}, {"message", "Test TCP envoye a " + target}, {"ip", ip}, {"tcp_port", tcp_port}});
}

void network_print_endpoint(const httplib::Request& req, httplib::Response& res, const Services& services) {
    try {
        const auto body = read_json_body(req, res, "Aucune donnee recue");
        if (!body) return;
        jobs::require_json_object(*body);
        if (!jobs::member_given(*body, "ip")) return send_json_error(res, 400, "'ip' requis");
        const std::string ip = jobs::member_text(*body, "ip", "");
        const int tcp_port = jobs::member_whole_number(*body, "port", RAW_PRINTING_PORT);

        const auto job = jobs::compose_device_job(*body, "network_" + ip, services.settings);
        if (!job.bytes) return send_json_error(res, 400, job.refusal);
        const Bytes& bytes = *job.bytes;

        if (queue_requested(req)) {
            return accept_queued_job(req, res, services.print_queue, *body, bytes, tcp_target(ip, tcp_port));
        }
        const std::string target = ip + ":" + std::to_string(tcp_port);
        const auto send = [&](DeliveryOutcome* delivery) {
            return print_via_network(ip, bytes, tcp_port, std::chrono::seconds(10), delivery);
        };
        send_answer(res, jobs::send_now(*body, send, "Echec impression TCP vers " + target,
                                        Json{{"status", "success"},
                                             {"message", "Impression TCP OK vers " + target},
                                             {"ip", ip},
                                             {"tcp_port", tcp_port}}));
    } catch (const std::exception& e) {
        logger().error(std::string("Erreur impression reseau: ") + e.what());
        send_json_error(res, 500, e.what());
    }
}

}  // namespace

void register_network_routes(Application& app, const Services& services) {
    add_route(app, "GET", "/network/test/{ip:path}", network_test_endpoint);
    add_route(app, "POST", "/network/print",
              [services](const httplib::Request& req, httplib::Response& res, const RouteParams&) {
                  network_print_endpoint(req, res, services);
              });
}

}  // namespace vellora
