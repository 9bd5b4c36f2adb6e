#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "utils/certificate_pair.h"

namespace vellora {

inline constexpr std::string_view SERVICE_NAME = "Vellora";

// Appends one entry to service_error.log in log_dir: a line feed, then
// "[YYYY-MM-DD HH:MM:SS] message", a line feed, then the trace lines if any.
// Never fails: a folder or file that cannot be written loses the entry.
void _log_error(const std::filesystem::path& log_dir, std::string_view message, std::string_view trace = {});

// The pair the service uses: cert.pem and key.pem in the program folder, else
// in the install folder.
std::optional<CertificatePair> service_certificate_pair(const std::filesystem::path& service_dir);

// Makes the program folder the working directory, loads the settings, opens
// the print queue in the data folder (the service runs without one when it
// cannot), builds the application with both and serves on the settings' host
// ("0.0.0.0" unless the file names one) and port, with TLS when a pair is
// found; calls listening once the port is bound. Returns only when serving
// ends; false when it could not start, after writing one "Erreur critique"
// entry with its trace to the service error log.
bool _run_server(const std::filesystem::path& service_dir, const std::function<void()>& listening = {});

}  // namespace vellora
