#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "utils/certificate_pair.h"

namespace vellora {

struct Application;

// The console banner of the standalone runner, up to the HTTPS/HTTP line.
void write_api_banner(std::ostream& out, const std::string& host, int port, bool https);

// Where the standalone runner looks for cert.pem and key.pem, in order: the
// install folder, the executable's folder, the working directory.
std::optional<CertificatePair> standalone_certificate_pair();

// Serves the API in the foreground on 0.0.0.0 and the settings' port, with the
// banner. Builds the application, without a print queue, when none is given.
// Uses the settings as they stand in memory. Failures reach the caller.
void run_api_server(const Application* app = nullptr);

}  // namespace vellora
