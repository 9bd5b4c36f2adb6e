#pragma once

#include <string>

#include "device/printer_discovery.h"
#include "queue/job_sender.h"

namespace vellora::queue {

// Where a queued job goes, fixed when it is accepted: the stored description,
// the key of the physical device (one worker and one order per key) and the
// name people see.
struct PrintTarget {
    std::string description;  // JSON text, read back by send_with_printer_functions
    std::string key;
    std::string printer;
};

// A printer of the list, as /print chose it (its connection type decides the transport).
PrintTarget printer_record_target(const PrinterRecord& record);
PrintTarget network_target(const std::string& ip, int tcp_port);
PrintTarget bluetooth_com_target(const std::string& port, int baudrate);
PrintTarget bluetooth_socket_target(const std::string& address, int rfcomm_port);

// The sender over today's printer functions (print_smart, print_via_network,
// print_via_com_port, print_via_bluetooth_socket): they say only true or
// false, so every refusal is worth another try; a description that cannot
// be read fails for good.
SendOutcome send_with_printer_functions(const std::string& bytes, const std::string& target);

}  // namespace vellora::queue
