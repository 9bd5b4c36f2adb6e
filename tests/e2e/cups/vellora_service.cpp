#include "vellora_service.h"

#include <stdexcept>

#include "base/json.h"
#include "program_under_test.h"

namespace vellora::testing {

namespace fs = std::filesystem;

VelloraService::VelloraService(const Json& settings, const std::map<std::string, std::string>& env)
    : root_("vellora-e2e"), port_(reserve_port(reservation_)) {
    Json file = settings;
    file["port"] = port();
    file["host"] = "127.0.0.1";
    const ProgramUnderTest& program = program_under_test();
    const fs::path data = program.data_folder(root_.path() / "programdata");
    fs::remove_all(data);
    fs::create_directories(data);
    write_file(data / "printer_config.json", file.dump(4));
    std::map<std::string, std::string> all = env;
    all["PROGRAMDATA"] = (root_.path() / "programdata").string();
    all["LOCALAPPDATA"] = (root_.path() / "local").string();
    all["TEMP"] = (root_.path() / "temp").string();
    process_ = std::make_unique<ChildProcess>(program.command(program.binary()), program.environment(all),
                                              (root_.path() / "console.log").string());
    const bool up = wait_until(std::chrono::seconds(60), [&] {
        auto c = client();
        auto r = c.Get("/health");
        return r && r->status == 200;
    });
    if (!up)
        throw std::runtime_error("Vellora did not answer /health; console: " + read_file(root_.path() / "console.log"));
}

httplib::Client VelloraService::client() const {
    httplib::Client c("127.0.0.1", port());
    c.set_connection_timeout(2);
    c.set_read_timeout(30);
    return c;
}

std::string VelloraService::log_text() const { return read_file(root_.path() / "console.log"); }

}  // namespace vellora::testing
