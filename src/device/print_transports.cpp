#include "device/print_transports.h"

#include "device/delivery.h"
#include "utils/log.h"

namespace vellora {

bool send_logged(const PrintTarget& target, const Bytes& data, DeliveryOutcome* confirmation, const SendTexts& texts) {
    const Transport& transport = transport_of(target.kind);
    const std::string device = device_name(target);
    if (transport.available && !transport.available()) {
        logger().error(std::string(texts.unavailable) + device);
        if (confirmation) *confirmation = deliver_impossible(std::string(transport.missing));
        return false;
    }
    DeliveryOutcome outcome = deliver(target, data, confirmation != nullptr);
    if (outcome.sent) {
        logger().info(std::string(texts.sent) + device);
    } else {
        logger().error(std::string(texts.failed) + device + ": " + outcome.error);
    }
    const bool sent = outcome.sent;
    if (confirmation) *confirmation = std::move(outcome);
    return sent;
}

bool send_to_target(const PrintTarget& target, const Bytes& data, DeliveryOutcome* confirmation) {
    const Transport& transport = transport_of(target.kind);
    if (!listed(target)) {
        const bool own_texts = !transport.addressed_texts.sent.empty();
        return send_logged(target, data, confirmation, own_texts ? transport.addressed_texts : transport.texts);
    }
    // A spooler printer's line says which connection type sent it there.
    const std::string device =
        transport.spooled ? "(" + target.connection_type + "): " + target.address : device_name(target);
    logger().info("Routage impression → " + std::string(transport.routing) + " " + device);
    return send_logged(target, data, confirmation, transport.texts);
}

bool print_raw(const std::string& printer_name, const Bytes& data, DeliveryOutcome* confirmation) {
    return send_logged(spooler_target(printer_name), data, confirmation, transport_of(TransportKind::spooler).texts);
}

bool print_raw_com(const std::string& com_port, const Bytes& data, int baudrate, DeliveryOutcome* confirmation) {
    return send_logged(serial_target(com_port, baudrate), data, confirmation,
                       transport_of(TransportKind::serial).texts);
}

bool print_via_network(const std::string& host, const Bytes& data, int tcp_port, std::chrono::milliseconds timeout,
                       DeliveryOutcome* confirmation) {
    PrintTarget target = tcp_target(host, tcp_port);
    target.timeout = timeout;
    return send_logged(target, data, confirmation, transport_of(TransportKind::tcp).texts);
}

bool print_smart(const PrinterRecord& printer_info, const Bytes& data, DeliveryOutcome* confirmation) {
    const auto target = print_target_of(printer_info);
    if (!target) {
        logger().error("connection_type=network mais pas d'IP configuree dans printer_info");
        if (confirmation) *confirmation = deliver_impossible("aucune adresse IP configurée");
        return false;
    }
    return send_to_target(*target, data, confirmation);
}

}  // namespace vellora
