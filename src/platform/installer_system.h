#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace vellora::platform {

// A system call of the installer that failed; what() is the reason as the
// installer logs it.
class InstallerSystemError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a command line left behind: its exit code and captured output.
struct CommandResult {
    int exit_code = 0;
    std::string output;
    std::string error;
};

// One .lnk file to write.
struct ShortcutSpec {
    std::string link_path;
    std::string target;
    std::string working_directory;
    std::string description;
    std::string icon;  // empty: the target's own icon
};

// The shell's link writer (WScript.Shell on Windows), open for a series of
// shortcuts.
class ShellLinks {
public:
    virtual ~ShellLinks() = default;
    // The desktop folder of the user who runs the installer.
    virtual std::string desktop_folder() = 0;
    // Writes the link file; throws InstallerSystemError.
    virtual void save(const ShortcutSpec& link) = 0;
};

// Everything the installation steps ask of the machine. Paths are Windows
// paths in UTF-8. Every call that can fail throws InstallerSystemError unless
// it says otherwise.
class InstallerSystem {
public:
    virtual ~InstallerSystem() = default;

    // Runs the line through cmd.exe /c without a window and waits at most
    // timeout_seconds. A command still running then is stopped with all its
    // children and gives {1, "", "Commande expiree apres Ns"}. Throws only
    // when the shell cannot be started at all.
    virtual CommandResult run(const std::string& command_line, int timeout_seconds) = 0;
    // Starts the line through cmd.exe /c without a window, output discarded,
    // and does not wait for it.
    virtual void start_detached(const std::string& command_line) = 0;
    // The clock the steps wait on.
    virtual void sleep_seconds(int seconds) = 0;

    // Never throws: a failed question counts as "no".
    virtual bool is_admin() = 0;
    // Starts this program again with the "runas" verb and these parameters
    // (the options it was given); the outcome is not examined.
    virtual void relaunch_elevated(const std::string& parameters) = 0;
    // The 8.3 form, or an empty text when the system gives none. Never throws.
    virtual std::string short_path_name(const std::string& path) = 0;

    virtual std::optional<std::string> environment(const std::string& name) = 0;
    virtual void set_working_directory(const std::string& path) = 0;

    // HKEY_LOCAL_MACHINE in the native 64-bit view: creates (or opens) the
    // key, sets each REG_SZ value, closes it.
    virtual void set_registry_strings(const std::string& key_path,
                                      const std::vector<std::pair<std::string, std::string>>& values) = 0;

    // Changes an existing own-process service in place (ChangeServiceConfigW):
    // image path, display name, automatic start, LocalSystem. Throws.
    virtual void reconfigure_service(const std::string& name, const std::string& image_path,
                                     const std::string& display_name) = 0;

    // The REG_SZ values of a key by name; empty when the key does not exist.
    virtual std::map<std::string, std::string> registry_strings(const std::string& key_path) = 0;
    virtual void set_registry_dword(const std::string& key_path, const std::string& name, std::uint32_t value) = 0;
    // A REG_DWORD value; nothing when it (or its key) does not exist or has another type.
    virtual std::optional<std::uint32_t> registry_dword(const std::string& key_path, const std::string& name) = 0;
    // A value or key that is not there is no error.
    virtual void delete_registry_value(const std::string& key_path, const std::string& name) = 0;
    virtual void delete_registry_tree(const std::string& key_path) = 0;

    virtual std::unique_ptr<ShellLinks> open_shell_links() = 0;

    // Adds a PEM certificate to the machine's trusted roots (LocalMachine
    // Root) and gives its SHA-1 thumbprint in lower-case hexadecimal.
    virtual std::string add_machine_root_certificate(const std::string& pem_path) = 0;
    // A thumbprint that is not in the store is no error.
    virtual void remove_machine_root_certificate(const std::string& thumbprint) = 0;

    // GET of an http or https address of this machine, the certificate not
    // checked (only whether the API answers): the status code, or 0 when
    // nothing answered within timeout_seconds. Never throws.
    virtual int http_get_status(const std::string& url, int timeout_seconds) = 0;

    // HTTPS download of url into the file at path.
    virtual void download(const std::string& url, const std::string& path) = 0;
    // Lower-case hexadecimal SHA-256 of a file.
    virtual std::string sha256_file(const std::string& path) = 0;

    // Files. exists() and is_directory() never throw.
    virtual bool exists(const std::string& path) = 0;
    virtual bool is_directory(const std::string& path) = 0;
    virtual std::string read_file(const std::string& path) = 0;
    virtual void write_file(const std::string& path, const std::string& bytes) = 0;
    virtual void append_file(const std::string& path, const std::string& bytes) = 0;
    virtual std::uint64_t file_size(const std::string& path) = 0;
    // Copies one file over any existing one, keeping its timestamps.
    virtual void copy_file(const std::string& from, const std::string& to) = 0;
    // Renames a file or folder within its volume; the target must not exist.
    virtual void move_file(const std::string& from, const std::string& to) = 0;
    virtual void remove_file(const std::string& path) = 0;
    virtual void remove_tree(const std::string& path) = 0;
    // With missing parents. exist_ok false: an existing folder is an error.
    virtual void create_directories(const std::string& path, bool exist_ok) = 0;
};

// The Win32 implementation (Windows builds only: the installer is a Windows
// program, and tests elsewhere use the recording double). The steps receive
// the system they work on as an argument.
std::unique_ptr<InstallerSystem> make_system_installer_system();

}  // namespace vellora::platform
