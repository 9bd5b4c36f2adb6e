#pragma once

#include <httplib.h>

#include <map>
#include <memory>
#include <string>

#include "child_process.h"
#include "loopback_port.h"
#include "support/temp_dir.h"
#include "utils/config.h"

namespace vellora::testing {

// The real Vellora program on 127.0.0.1 and a port reserved for it, with its
// data folder in a temp folder and the given settings and environment.
class VelloraService {
public:
    VelloraService(const Json& settings, const std::map<std::string, std::string>& env);
    httplib::Client client() const;
    int port() const { return port_.port(); }
    std::string log_text() const;

private:
    TempDir root_;
    tools::ReservedLoopbackPort port_;  // held while the program runs
    std::unique_ptr<ChildProcess> process_;
};

}  // namespace vellora::testing
