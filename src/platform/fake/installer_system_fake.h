#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/installer_system.h"

namespace vellora::platform {

// The installer's machine for tests: an in-memory file system with Windows
// paths, scripted command results, and a record of every call that changes
// something, in order ("run 15 net stop ...", "sleep 5", "cwd C:\...").
// The Public Desktop is C:\Users\Public\Desktop.
class FakeInstallerSystem final : public InstallerSystem {
public:
    using CommandHandler = std::function<CommandResult(const std::string& command_line)>;

    FakeInstallerSystem();

    // Commands whose line starts with prefix go to the handler; the rule
    // given last wins. Unmatched commands exit 0 with no output.
    void on_command(std::string prefix, CommandHandler handler);
    void set_environment(const std::string& name, std::string value);
    void set_admin(bool admin);
    void set_short_path(const std::string& path, std::string short_path);
    // Without a handler a download fails with "pas de connexion reseau".
    void on_download(std::function<void(const std::string& url, const std::string& path)> handler);
    // The digest reported for a file holding these bytes (else 64 zeros).
    void set_digest(const std::string& bytes, std::string digest);
    // A locked file (a running program) can be neither removed nor replaced.
    void lock_file(const std::string& path);
    void fail_registry_key(const std::string& key_path, std::string reason);
    void fail_shell_links(std::string reason);
    // Scripted answers of http_get_status, by address (else 0: nothing answers).
    void on_http(const std::string& url, std::function<int()> answer);
    void fail_root_store(std::string reason);
    // Saving this many links succeeds, the next one fails.
    void fail_shell_link_after(int saved, std::string reason);

    // Test view of the machine.
    std::vector<std::string> calls() const;
    std::vector<std::string> calls_starting_with(const std::string& prefix) const;
    std::map<std::string, std::string> files() const;
    bool has_directory(const std::string& path) const;
    std::map<std::string, std::string> registry_values(const std::string& key_path) const;
    std::map<std::string, std::uint32_t> registry_dwords(const std::string& key_path) const;
    bool has_registry_key(const std::string& key_path) const;
    std::set<std::string> root_certificates() const;
    // Direct set-up, not recorded.
    void put_registry_string(const std::string& key_path, const std::string& name, std::string value);
    std::vector<ShortcutSpec> shortcuts() const;
    std::string working_directory() const;
    int slept_seconds() const;

    CommandResult run(const std::string& command_line, int timeout_seconds) override;
    void start_detached(const std::string& command_line) override;
    void sleep_seconds(int seconds) override;
    bool is_admin() override;
    void relaunch_elevated(const std::string& parameters) override;
    std::string short_path_name(const std::string& path) override;
    std::optional<std::string> environment(const std::string& name) override;
    void set_working_directory(const std::string& path) override;
    void set_registry_strings(const std::string& key_path,
                              const std::vector<std::pair<std::string, std::string>>& values) override;
    void reconfigure_service(const std::string& name, const std::string& image_path,
                             const std::string& display_name) override;
    // reconfigure_service fails with this reason.
    void fail_service_config(std::string reason);
    std::map<std::string, std::string> registry_strings(const std::string& key_path) override;
    void set_registry_dword(const std::string& key_path, const std::string& name, std::uint32_t value) override;
    std::optional<std::uint32_t> registry_dword(const std::string& key_path, const std::string& name) override;
    void delete_registry_value(const std::string& key_path, const std::string& name) override;
    void delete_registry_tree(const std::string& key_path) override;
    std::unique_ptr<ShellLinks> open_shell_links() override;
    std::string add_machine_root_certificate(const std::string& pem_path) override;
    void remove_machine_root_certificate(const std::string& thumbprint) override;
    int http_get_status(const std::string& url, int timeout_seconds) override;
    void download(const std::string& url, const std::string& path) override;
    std::string sha256_file(const std::string& path) override;
    bool exists(const std::string& path) override;
    bool is_directory(const std::string& path) override;
    std::string read_file(const std::string& path) override;
    void write_file(const std::string& path, const std::string& bytes) override;
    void append_file(const std::string& path, const std::string& bytes) override;
    std::uint64_t file_size(const std::string& path) override;
    void move_file(const std::string& from, const std::string& to) override;
    void copy_file(const std::string& from, const std::string& to) override;
    void remove_file(const std::string& path) override;
    void remove_tree(const std::string& path) override;
    void create_directories(const std::string& path, bool exist_ok) override;

    // Direct set-up, not recorded.
    void put_file(const std::string& path, const std::string& bytes);

private:
    class Links;
    void record(std::string call);
    void require_parent(const std::string& path) const;
    void add_directories(const std::string& path);

    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
    std::vector<std::pair<std::string, std::shared_ptr<CommandHandler>>> handlers_;
    std::map<std::string, std::string> environment_;
    std::map<std::string, std::string> short_paths_;
    std::map<std::string, std::string> digests_;
    std::function<void(const std::string&, const std::string&)> download_;
    std::map<std::string, std::string> files_;
    std::set<std::string> directories_;
    std::set<std::string> locked_;
    std::map<std::string, std::map<std::string, std::string>> registry_;
    std::map<std::string, std::map<std::string, std::uint32_t>> registry_dwords_;
    std::map<std::string, std::function<int()>> http_;
    std::set<std::string> roots_;  // thumbprints
    std::string root_store_failure_;
    std::string service_config_failure_;
    std::map<std::string, std::string> registry_failures_;
    std::string shell_failure_;
    int links_before_failure_ = -1;
    std::string link_failure_;
    std::vector<ShortcutSpec> shortcuts_;
    std::string cwd_ = "C:\\windows\\system32";
    bool admin_ = true;
    int slept_ = 0;
};

}  // namespace vellora::platform
