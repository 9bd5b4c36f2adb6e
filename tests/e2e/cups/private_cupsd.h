#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "child_process.h"
#include "support/temp_dir.h"

namespace vellora::testing {

// A backend of the private cupsd that fails every job (exit status 1):
// a queue with the device "vellora-echec:/" never prints.
inline constexpr const char* FAILING_BACKEND = "vellora-echec";

// A cupsd of our own: its ServerRoot, spool, logs and Unix socket in a temp
// folder, listening on that socket only, no browsing. The system's CUPS is
// never touched. client_environment() points libcups and the CUPS tools at it.
class PrivateCupsd {
public:
    PrivateCupsd();  // throws std::runtime_error when it does not come up
    ~PrivateCupsd();
    PrivateCupsd(const PrivateCupsd&) = delete;
    PrivateCupsd& operator=(const PrivateCupsd&) = delete;

    const std::map<std::string, std::string>& client_environment() const { return env_; }
    std::string socket_path() const;
    // cupsd's error log, for failure messages.
    std::string error_log() const;

    // A raw queue (no filter) whose device is `device_uri`; lpadmin's exit status.
    int add_raw_queue(const std::string& name, const std::string& device_uri, const std::string& description,
                      const std::vector<std::string>& options = {});
    // A queue described by a PPD file (its page sizes become the queue's media).
    int add_ppd_queue(const std::string& name, const std::string& device_uri, const std::string& description,
                      const std::filesystem::path& ppd);
    int set_default(const std::string& name);
    // cupsdisable: the queue is stopped.
    int disable(const std::string& name);
    int remove_queue(const std::string& name);
    // The ids ("Queue-12") of every job the spooler accepted so far, finished or
    // not, in the order lpstat lists them; throws when lpstat fails.
    std::vector<std::string> job_ids() const;
    // Sends a file as a raw job with lp, as a user would.
    int lp_raw(const std::string& name, const std::filesystem::path& file);

private:
    TempDir root_;
    std::map<std::string, std::string> env_;
    std::unique_ptr<ChildProcess> daemon_;
};

}  // namespace vellora::testing
