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

// The installer's machine for tests, one recording double per facility: an
// in-memory file system with Windows paths, scripted command results, and
// one record of every call that changes something, in order, whatever the
// facility ("run 15 net stop ...", "sleep 5", "cwd C:\...").

// The record the doubles share.
class FakeCallLog {
public:
    void record(std::string call);
    std::vector<std::string> calls() const;
    std::vector<std::string> calls_starting_with(const std::string& prefix) const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
};

// A drive root ("C:") always exists; so do C:\windows\system32, the user
// C:\users\caisse and the Public Desktop C:\Users\Public\Desktop.
class FakeFiles final : public Files {
public:
    explicit FakeFiles(FakeCallLog& log);

    // Direct set-up, not recorded.
    void put_file(const std::string& path, const std::string& bytes);
    // A locked file (a running program) can be neither removed nor replaced.
    void lock_file(const std::string& path);
    // The digest reported for a file holding these bytes (else 64 zeros).
    void set_digest(const std::string& bytes, std::string digest);
    void set_short_path(const std::string& path, std::string short_path);

    // Every file by path.
    std::map<std::string, std::string> all() const;
    bool has_directory(const std::string& path) const;
    // A file another facility writes (a link): its folder must exist; not
    // recorded here.
    void place_file(const std::string& path, const std::string& bytes);

    bool exists(const std::string& path) override;
    bool is_directory(const std::string& path) override;
    std::string read_file(const std::string& path) override;
    void write_file(const std::string& path, const std::string& bytes) override;
    void append_file(const std::string& path, const std::string& bytes) override;
    std::uint64_t file_size(const std::string& path) override;
    std::string sha256_file(const std::string& path) override;
    std::string short_path_name(const std::string& path) override;
    void copy_file(const std::string& from, const std::string& to) override;
    void move_file(const std::string& from, const std::string& to) override;
    void remove_file(const std::string& path) override;
    void remove_tree(const std::string& path) override;
    void create_directories(const std::string& path, bool exist_ok) override;

private:
    void require_parent(const std::string& path) const;
    void add_directories(const std::string& path);

    FakeCallLog& log_;
    mutable std::mutex mutex_;
    std::map<std::string, std::string> files_;
    std::set<std::string> directories_;
    std::set<std::string> locked_;
    std::map<std::string, std::string> digests_;
    std::map<std::string, std::string> short_paths_;
};

class FakeProcesses final : public Processes {
public:
    using CommandHandler = std::function<CommandResult(const std::string& command_line)>;

    // The working directory must be a folder of files.
    FakeProcesses(FakeCallLog& log, FakeFiles& files);

    // Commands whose line starts with prefix go to the handler; the rule
    // given last wins. Unmatched commands exit 0 with no output.
    void on_command(std::string prefix, CommandHandler handler);
    void set_environment(const std::string& name, std::string value);
    void set_admin(bool admin);

    std::string working_directory() const;
    int slept_seconds() const;

    CommandResult run(const std::string& command_line, int timeout_seconds) override;
    void start_detached(const std::string& command_line) override;
    void sleep_seconds(int seconds) override;
    bool is_admin() override;
    void relaunch_elevated(const std::string& parameters) override;
    std::optional<std::string> environment(const std::string& name) override;
    void set_working_directory(const std::string& path) override;

private:
    FakeCallLog& log_;
    FakeFiles& files_;
    mutable std::mutex mutex_;
    std::vector<std::pair<std::string, std::shared_ptr<CommandHandler>>> handlers_;
    std::map<std::string, std::string> environment_;
    std::string cwd_ = "C:\\windows\\system32";
    bool admin_ = true;
    int slept_ = 0;
};

class FakeRegistry final : public Registry {
public:
    explicit FakeRegistry(FakeCallLog& log);

    // Writing under this key fails with this reason.
    void fail_key(const std::string& key_path, std::string reason);
    // Direct set-up, not recorded.
    void put_string(const std::string& key_path, const std::string& name, std::string value);

    // Every REG_DWORD value of a key by name.
    std::map<std::string, std::uint32_t> dwords(const std::string& key_path) const;
    bool has_key(const std::string& key_path) const;

    std::map<std::string, std::string> strings(const std::string& key_path) override;
    void set_strings(const std::string& key_path,
                     const std::vector<std::pair<std::string, std::string>>& values) override;
    std::optional<std::uint32_t> dword(const std::string& key_path, const std::string& name) override;
    void set_dword(const std::string& key_path, const std::string& name, std::uint32_t value) override;
    void delete_value(const std::string& key_path, const std::string& name) override;
    void delete_tree(const std::string& key_path) override;

private:
    void check_writable(const std::string& key_path) const;

    FakeCallLog& log_;
    mutable std::mutex mutex_;
    std::map<std::string, std::map<std::string, std::string>> strings_;
    std::map<std::string, std::map<std::string, std::uint32_t>> dwords_;
    std::map<std::string, std::string> failures_;
};

class FakeServices final : public Services {
public:
    explicit FakeServices(FakeCallLog& log);

    // reconfigure fails with this reason.
    void fail_config(std::string reason);

    void reconfigure(const std::string& name, const std::string& image_path, const std::string& display_name) override;

private:
    FakeCallLog& log_;
    mutable std::mutex mutex_;
    std::string failure_;
};

// A root's thumbprint is "sha1:" and the text of its PEM file, readable in tests.
class FakeCertificates final : public Certificates {
public:
    FakeCertificates(FakeCallLog& log, FakeFiles& files);

    void fail_store(std::string reason);
    // The thumbprints in the store.
    std::set<std::string> roots() const;

    std::string add_machine_root(const std::string& pem_path) override;
    void remove_machine_root(const std::string& thumbprint) override;

private:
    FakeCallLog& log_;
    FakeFiles& files_;
    mutable std::mutex mutex_;
    std::set<std::string> roots_;
    std::string failure_;
};

// A link is a file holding "lnk:" and its target; the desktop is the Public Desktop.
class FakeShell final : public Shell {
public:
    FakeShell(FakeCallLog& log, FakeFiles& files);

    // open_links fails with this reason.
    void fail_open(std::string reason);
    // Saving this many links succeeds, the next one fails.
    void fail_link_after(int saved, std::string reason);
    // Every link saved, in order.
    std::vector<ShortcutSpec> shortcuts() const;

    std::unique_ptr<ShellLinks> open_links() override;

private:
    class Links;

    FakeCallLog& log_;
    FakeFiles& files_;
    mutable std::mutex mutex_;
    std::string open_failure_;
    int links_before_failure_ = -1;
    std::string link_failure_;
    std::vector<ShortcutSpec> shortcuts_;
};

class FakeWeb final : public Web {
public:
    explicit FakeWeb(FakeCallLog& log);

    // Scripted answers of get_status, by address (else 0: nothing answers).
    void on_http(const std::string& url, std::function<int()> answer);
    // Without a handler a download fails with "pas de connexion reseau".
    void on_download(std::function<void(const std::string& url, const std::string& path)> handler);

    int get_status(const std::string& url, int timeout_seconds) override;
    void download(const std::string& url, const std::string& path) override;

private:
    FakeCallLog& log_;
    mutable std::mutex mutex_;
    std::map<std::string, std::function<int()>> http_;
    std::function<void(const std::string&, const std::string&)> download_;
};

// One machine: the doubles over one file system and one record.
struct FakeInstallerSystem {
    FakeCallLog log;
    FakeFiles files{log};
    FakeProcesses processes{log, files};
    FakeRegistry registry{log};
    FakeServices services{log};
    FakeCertificates certificates{log, files};
    FakeShell shell{log, files};
    FakeWeb web{log};

    InstallerSystem system() { return {processes, files, registry, services, certificates, shell, web}; }
};

}  // namespace vellora::platform
