#include "service/service_runner.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <fstream>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#if defined(__GNUG__)
#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#endif

#include "api/app.h"
#include "api/http/http_server.h"
#include "api/http/local_time_text.h"
#include "device/queued_send.h"
#include "platform/service_host.h"
#include "queue/print_queue.h"
#include "utils/config.h"
#include "utils/paths.h"

namespace vellora {

namespace fs = std::filesystem;

namespace {

std::string type_name(const std::exception& e) {
    const char* raw = typeid(e).name();
#if defined(__GNUG__)
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> readable(abi::__cxa_demangle(raw, nullptr, nullptr, &status), std::free);
    if (status == 0 && readable) return readable.get();
#endif
    return raw;
}

struct Failure {
    std::string text;   // the innermost failure's text
    std::string trace;  // each step that was under way, outermost first, then the cause
};

void unwind(const std::exception& e, std::vector<std::string>& lines, std::string& innermost) {
    // Wrappers name the step under way; the innermost failure is the cause.
    const bool step = dynamic_cast<const std::nested_exception*>(&e) != nullptr;
    lines.push_back(step ? std::string("  étape : ") + e.what() : "  " + type_name(e) + ": " + e.what());
    innermost = e.what();
    try {
        std::rethrow_if_nested(e);
    } catch (const std::exception& inner) {
        unwind(inner, lines, innermost);
    } catch (...) {
        lines.push_back("  (échec de type inconnu)");
    }
}

// C++ failures carry no stack trace, so the trace lists the steps under way
// when the failure happened, down to its cause.
Failure describe(std::exception_ptr failure) {
    Failure f{"échec de type inconnu", ""};
    std::vector<std::string> lines;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        unwind(e, lines, f.text);
    } catch (...) {
        lines.push_back("  (échec de type inconnu)");
    }
    f.trace = "Trace (de l'étape en cours à la cause) :\n";
    for (const auto& l : lines) f.trace += l + "\n";
    return f;
}

// Runs one step of the start; a failure is wrapped with the step's name.
template <typename Step>
auto step(const std::string& name, Step&& run) {
    try {
        return run();
    } catch (...) {
        std::throw_with_nested(std::runtime_error(name));
    }
}

}  // namespace

void _log_error(const fs::path& log_dir, std::string_view message, std::string_view trace) {
    try {
        std::ofstream out(log_dir / "service_error.log", std::ios::out | std::ios::app | std::ios::binary);
        if (!out) return;
        out << "\n[" << local_time_text() << "] " << message << "\n" << trace;
        out.flush();
    } catch (...) {
        // The error log is the last resort; nothing is left to tell.
    }
}

std::optional<CertificatePair> service_certificate_pair(const fs::path& service_dir) {
    return first_complete_pair({service_dir, platform::install_directory()});
}

bool _run_server(const fs::path& service_dir, const std::function<void()>& listening) {
    try {
        step("passage dans le dossier du programme " + path_to_utf8(service_dir),
             [&] { fs::current_path(service_dir); });
        step("chargement des paramètres", [] {
            (void)config();
            load_config();
        });
        // Jobs left waiting by the last run start again at once. Without its
        // store the service still prints; only queued requests get 503.
        std::unique_ptr<queue::PrintQueue> print_queue;
        try {
            print_queue = std::make_unique<queue::PrintQueue>(settings_paths().data_dir, send_queued_job);
        } catch (const std::exception& e) {
            logger().error(std::string("File d'attente des impressions indisponible : ") + e.what());
        }
        const Services services{config(), print_queue.get()};
        const Application app = step("construction de l'application", [&] { return create_app(services); });
        const std::string host = config_text("host", HOST);
        const int port = static_cast<int>(config_integer("port").value_or(PORT));
        const auto tls = service_certificate_pair(service_dir);
        step("démarrage du serveur web sur " + host + ":" + std::to_string(port),
             [&] { serve(app, host, port, tls, listening); });
        return true;
    } catch (...) {
        const Failure f = describe(std::current_exception());
        _log_error(service_dir / "logs", "Erreur critique du serveur web (cpp-httplib) : " + f.text, f.trace);
        return false;
    }
}

}  // namespace vellora
