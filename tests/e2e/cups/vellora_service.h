#pragma once

#include <httplib.h>

#include <map>
#include <memory>
#include <string>

#include "base/json.h"
#include "child_process.h"
#include "loopback_port.h"
#include "support/temp_dir.h"

namespace vellora::testing {

// The real Vellora program on 127.0.0.1 and a port chosen by reserve_port, with its
// data folder in a temp folder and the given settings and environment.
class VelloraService {
public:
    VelloraService(const Json& settings, const std::map<std::string, std::string>& env);
    httplib::Client client() const;
    int port() const { return port_; }
    pid_t pid() const { return process_->pid(); }
    std::string log_text() const;

private:
    TempDir root_;
    std::unique_ptr<tools::ReservedLoopbackPort> reservation_;  // held while the program runs
    int port_ = 0;
    std::unique_ptr<ChildProcess> process_;
};

}  // namespace vellora::testing
