// A request body through POST /print, /network/print and /bluetooth/print,
// in this process: the route table, the routes, the composer and the
// transports over doubles that take nothing anywhere. Every answer must be
// the routes' JSON object with a status, whatever the body.
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "api/app.h"
#include "fuzz_support.h"
#include "platform/bluetooth.h"
#include "platform/serial_port.h"
#include "platform/spooler.h"
#include "utils/config.h"

using namespace vellora;

namespace {

// Three spooler printers (the last one typed "network" by its description)
// that refuse every document, so no call waits after a print.
class RefusingSpooler final : public platform::Spooler {
public:
    std::vector<platform::SpoolerPrinter> enumerate_printers() override {
        return {{"Caisse", "Thermal"}, {"Bar", "EPSON TM-T88"}, {"Salle", "Pilote v1.2"}};
    }
    std::string default_printer_name() override { return "Caisse"; }
    platform::SpoolerPrinterDetails printer_details(const std::string&) override { return {"USB001", "Generic"}; }
    std::vector<platform::PaperSize> paper_sizes(const std::string&, const std::string&) override { return {}; }
    void print_raw_document(const std::string&, const std::string&, std::string_view) override {
        throw platform::SpoolerError("imprimante hors ligne");
    }
};

// One Bluetooth COM port (listed after the spooler printers); writing fails.
class RefusingSerialPorts final : public platform::SerialPorts {
public:
    bool available() const override { return true; }
    std::vector<platform::SerialPortInfo> enumerate() override {
        return {{"COM5", "Lien série sur Bluetooth standard (COM5)", "BTHENUM\\{0001}"}};
    }
    void write_job(const std::string& device, std::string_view, int, std::chrono::milliseconds) override {
        throw platform::SerialError("ouverture de " + device + ": port occupé");
    }
};

class RefusingBluetooth final : public platform::BluetoothStack {
public:
    platform::BluetoothInquiry inquire(std::chrono::seconds) override {
        return {platform::BluetoothInquiry::Outcome::unavailable, {}, "pas d'adaptateur"};
    }
    void rfcomm_send(const platform::BluetoothAddress&, int, std::string_view, std::chrono::milliseconds) override {
        throw platform::BluetoothError("connexion refusée");
    }
    bool library_sockets() const override { return true; }
};

// A loopback port that is bound but never listens: every connection to it is
// refused at once. Network jobs are sent there and nowhere else.
int refusing_loopback_port() {
    static const int port = [] {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            std::abort();
        return static_cast<int>(ntohs(address.sin_port));  // the socket stays open for the whole run
    }();
    return port;
}

struct Process {
    RefusingSpooler spooler;
    RefusingSerialPorts serial;
    RefusingBluetooth bluetooth;
    platform::ScopedSpoolerOverride use_spooler{spooler};
    platform::ScopedSerialPortsOverride use_serial{serial};
    platform::ScopedBluetoothStackOverride use_bluetooth{bluetooth};
    Application app;

    Process() {
        fuzz::prepare_process();
        config()["default_printer_id"] = 0;
        // create_app writes static/ under the working folder: the private one,
        // and back at once (libFuzzer reads corpus files by relative names).
        const auto previous = std::filesystem::current_path();
        std::filesystem::current_path(fuzz::private_folder());
        app = create_app({config()});
        std::filesystem::current_path(previous);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Process process;
    if (size < 1) return 0;
    static const char* const PATHS[] = {"/print", "/network/print", "/bluetooth/print"};
    httplib::Request req;
    req.method = "POST";
    req.path = PATHS[data[0] % 3];
    // What a local page's request carries, so the frame lets it through to the route.
    req.set_header("Host", "127.0.0.1:5789");
    req.set_header("Content-Type", "application/json");
    req.remote_addr = "127.0.0.1";
    req.body.assign(fuzz::as_text(data + 1, size - 1));
    if (req.path == "/network/print") {
        // The address comes from the body: it is replaced so that nothing
        // leaves this computer. A body that is no JSON object here goes to
        // /print instead, whatever the route's own parser would make of it.
        Json body = Json::parse(req.body, nullptr, false);
        if (body.is_object()) {
            body["ip"] = "127.0.0.1";
            body["port"] = refusing_loopback_port();
            req.body = body.dump(-1, ' ', false, Json::error_handler_t::replace);
        } else {
            req.path = "/print";
        }
    }

    httplib::Response res;
    dispatch_request(process.app, req, res);
    const Json answer = Json::parse(res.body, nullptr, false);
    if (res.status < 200 || res.status > 599 || !answer.is_object() || !answer.contains("status")) std::abort();
    return 0;
}
