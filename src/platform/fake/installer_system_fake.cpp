/*
 * Plays a Windows machine in memory: files map paths to bytes, folders are a set, and the registry
 * is two maps, one for strings and one for dwords. A test scripts answers, failures and locks,
 * runs installer code against the fake, then reads back the state and the call log. One mutex
 * guards all of it: require_parent and add_directories expect it held, while record takes it and
 * so expects it free. Handlers given by a test run after the mutex is released, so they can call
 * back into the fake. Paths and keys are compared byte for byte, case included.
 */
#include "platform/fake/installer_system_fake.h"

#include <algorithm>

namespace vellora::platform {

namespace {

// Cuts at the last backslash: C:\a\b.txt gives C:\a, and C:\a gives C:. Without a backslash the
// result is empty, which also ends the climb in add_directories.
std::string parent_of(const std::string& path) {
    const auto slash = path.rfind('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// True strictly below the folder, at any depth, and false for the folder itself. The backslash
// test keeps C:\app2\x out of C:\app: the prefix matches, but the character at index 6 is '2'.
bool is_inside(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '\\';
}

// A drive root ("C:") always exists.
const char* const DESKTOP = "C:\\Users\\Public\\Desktop";

// Drives are known by their shape alone and are not put in directories_, so a folder check that
// should accept them has to ask this as well.
bool is_drive(const std::string& path) { return path.size() == 2 && path[1] == ':'; }

std::string locked_message(const std::string& path) {
    return "[WinError 32] Le processus ne peut pas acceder au fichier car ce fichier est utilise par un autre "
           "processus: '" + path + "'";
}

}  // namespace

FakeInstallerSystem::FakeInstallerSystem() {
    directories_ = {"C:\\windows", "C:\\windows\\system32", "C:\\users", "C:\\users\\caisse", "C:\\Users",
                    "C:\\Users\\Public", DESKTOP};
}

// Works directly on the owner's state and mutex through a reference, so it must not outlive the
// fake that opened it.
class FakeInstallerSystem::Links final : public ShellLinks {
public:
    explicit Links(FakeInstallerSystem& owner) : owner_(owner) {}
    std::string desktop_folder() override { return DESKTOP; }
    void save(const ShortcutSpec& link) override {
        std::lock_guard lock(owner_.mutex_);
        // The counter is negative when no failure is scripted, counts down while positive, and
        // fails at zero. After fail_shell_link_after(2, ...) two saves pass, taking it from 2 to
        // 0, and later ones throw until the method is called again.
        if (owner_.links_before_failure_ == 0) throw InstallerSystemError(owner_.link_failure_);
        // Counted before the folder check, so a save that fails for a missing folder uses up one
        // of the allowed links.
        if (owner_.links_before_failure_ > 0) --owner_.links_before_failure_;
        owner_.require_parent(link.link_path);
        owner_.shortcuts_.push_back(link);
        // The link is a file as well, so exists, remove_file and remove_tree see it. shortcuts_
        // keeps its entry even after that file is removed.
        owner_.files_[link.link_path] = "lnk:" + link.target;
        owner_.calls_.push_back("link " + link.link_path);
    }

private:
    FakeInstallerSystem& owner_;
};

void FakeInstallerSystem::on_command(std::string prefix, CommandHandler handler) {
    std::lock_guard lock(mutex_);
    // Rules are appended and run searches from the end, which is how the last one wins. The shared
    // pointer lets run hold on to a handler after it has released the lock.
    handlers_.emplace_back(std::move(prefix), std::make_shared<CommandHandler>(std::move(handler)));
}

void FakeInstallerSystem::set_environment(const std::string& name, std::string value) {
    std::lock_guard lock(mutex_);
    environment_[name] = std::move(value);
}

void FakeInstallerSystem::set_admin(bool admin) {
    std::lock_guard lock(mutex_);
    admin_ = admin;
}

void FakeInstallerSystem::set_short_path(const std::string& path, std::string short_path) {
    std::lock_guard lock(mutex_);
    short_paths_[path] = std::move(short_path);
}

void FakeInstallerSystem::on_download(std::function<void(const std::string&, const std::string&)> handler) {
    std::lock_guard lock(mutex_);
    download_ = std::move(handler);
}

// Keyed by content and not by path, so a copied or moved file keeps its digest and a rewritten one
// loses it.
void FakeInstallerSystem::set_digest(const std::string& bytes, std::string digest) {
    std::lock_guard lock(mutex_);
    digests_[bytes] = std::move(digest);
}

// The path need not hold a file yet: a later write_file or append_file to it throws as well.
// put_file ignores locks.
void FakeInstallerSystem::lock_file(const std::string& path) {
    std::lock_guard lock(mutex_);
    locked_.insert(path);
}

// Applies to this exact key, not to keys below it, and is checked by the two setters,
// set_registry_strings and set_registry_dword. Reads and deletions still work.
void FakeInstallerSystem::fail_registry_key(const std::string& key_path, std::string reason) {
    std::lock_guard lock(mutex_);
    registry_failures_[key_path] = std::move(reason);
}

// An empty reason means no failure, since open_shell_links tests only whether there is text. The
// root store and service configuration failures follow the same rule.
void FakeInstallerSystem::fail_shell_links(std::string reason) {
    std::lock_guard lock(mutex_);
    shell_failure_ = std::move(reason);
}

void FakeInstallerSystem::on_http(const std::string& url, std::function<int()> answer) {
    std::lock_guard lock(mutex_);
    http_[url] = std::move(answer);
}

void FakeInstallerSystem::fail_root_store(std::string reason) {
    std::lock_guard lock(mutex_);
    root_store_failure_ = std::move(reason);
}

// An unknown key gives an empty map, the same as a key without dwords; has_registry_key tells the
// two apart.
std::map<std::string, std::uint32_t> FakeInstallerSystem::registry_dwords(const std::string& key_path) const {
    std::lock_guard lock(mutex_);
    auto it = registry_dwords_.find(key_path);
    return it == registry_dwords_.end() ? std::map<std::string, std::uint32_t>{} : it->second;
}

// A key may live in either map, so both are asked. A key whose values were all deleted still
// counts, because delete_registry_value leaves its empty inner map in place.
bool FakeInstallerSystem::has_registry_key(const std::string& key_path) const {
    std::lock_guard lock(mutex_);
    return registry_.count(key_path) > 0 || registry_dwords_.count(key_path) > 0;
}

std::set<std::string> FakeInstallerSystem::root_certificates() const {
    std::lock_guard lock(mutex_);
    return roots_;
}

// Scripted key failures are not consulted, so a test can fill a key that the installer will then
// fail to write.
void FakeInstallerSystem::put_registry_string(const std::string& key_path, const std::string& name, std::string value) {
    std::lock_guard lock(mutex_);
    registry_[key_path][name] = std::move(value);
}

// No table of services is kept: any name is accepted and the log entry is the sole trace. A
// scripted failure throws before that entry is made.
void FakeInstallerSystem::reconfigure_service(const std::string& name, const std::string& image_path,
                                              const std::string& display_name) {
    std::lock_guard lock(mutex_);
    if (!service_config_failure_.empty()) throw InstallerSystemError(service_config_failure_);
    calls_.push_back("service config " + name + " image=" + image_path + " display=" + display_name);
}

void FakeInstallerSystem::fail_service_config(std::string reason) {
    std::lock_guard lock(mutex_);
    service_config_failure_ = std::move(reason);
}

std::map<std::string, std::string> FakeInstallerSystem::registry_strings(const std::string& key_path) {
    // No lock is taken here, because registry_values takes it and a std::mutex must not be locked
    // twice by one thread.
    return registry_values(key_path);
}

void FakeInstallerSystem::set_registry_dword(const std::string& key_path, const std::string& name,
                                             std::uint32_t value) {
    std::lock_guard lock(mutex_);
    // Checked before anything changes, so a failed write leaves neither a value nor a log entry.
    if (auto it = registry_failures_.find(key_path); it != registry_failures_.end())
        throw InstallerSystemError(it->second);
    registry_dwords_[key_path][name] = value;
    calls_.push_back("reg " + key_path + " " + name + "=dword:" + std::to_string(value));
}

// Missing key and missing value both give nothing, and looking does not create the key. A value
// stored as a string is not found here, as strings live in the other map.
std::optional<std::uint32_t> FakeInstallerSystem::registry_dword(const std::string& key_path, const std::string& name) {
    std::lock_guard lock(mutex_);
    auto key = registry_dwords_.find(key_path);
    if (key == registry_dwords_.end()) return std::nullopt;
    auto value = key->second.find(name);
    return value == key->second.end() ? std::nullopt : std::optional<std::uint32_t>(value->second);
}

// The name is erased from both maps, whichever type it has. A missing key or value is no error,
// and the call is logged all the same.
void FakeInstallerSystem::delete_registry_value(const std::string& key_path, const std::string& name) {
    std::lock_guard lock(mutex_);
    if (auto it = registry_.find(key_path); it != registry_.end()) it->second.erase(name);
    if (auto it = registry_dwords_.find(key_path); it != registry_dwords_.end()) it->second.erase(name);
    calls_.push_back("reg delete " + key_path + " " + name);
}

void FakeInstallerSystem::delete_registry_tree(const std::string& key_path) {
    std::lock_guard lock(mutex_);
    // Registry keys use backslashes like paths, so is_inside serves here too: deleting
    // Software\App takes Software\App\Sub with it but leaves Software\App2.
    auto below = [&](const auto& entry) { return entry.first == key_path || is_inside(entry.first, key_path); };
    std::erase_if(registry_, below);
    std::erase_if(registry_dwords_, below);
    calls_.push_back("reg delete " + key_path);
}

std::string FakeInstallerSystem::add_machine_root_certificate(const std::string& pem_path) {
    std::lock_guard lock(mutex_);
    if (!root_store_failure_.empty()) throw InstallerSystemError(root_store_failure_);
    auto file = files_.find(pem_path);
    if (file == files_.end()) throw InstallerSystemError("fichier introuvable : " + pem_path);
    // The thumbprint of the fake: the certificate's text, readable in tests.
    const std::string thumbprint = "sha1:" + file->second;
    // Thumbprints come from the text, so a file holding "abc" gives "sha1:abc". Adding the same
    // text again, even from another path, keeps one entry, and a single removal clears it.
    roots_.insert(thumbprint);
    calls_.push_back("root add " + pem_path);
    return thumbprint;
}

// An unknown thumbprint is no error, and the call is logged anyway.
void FakeInstallerSystem::remove_machine_root_certificate(const std::string& thumbprint) {
    std::lock_guard lock(mutex_);
    roots_.erase(thumbprint);
    calls_.push_back("root delete " + thumbprint);
}

int FakeInstallerSystem::http_get_status(const std::string& url, int timeout_seconds) {
    // Logged first, so requests that nothing answers appear too. record takes the mutex itself, so
    // this has to stay outside the locked block.
    record("http " + std::to_string(timeout_seconds) + " " + url);
    // Copied under the lock and called after it: an answer that used the fake while the lock was
    // held would wait for a mutex its own thread already owns.
    std::function<int()> answer;
    {
        std::lock_guard lock(mutex_);
        if (auto it = http_.find(url); it != http_.end()) answer = it->second;
    }
    return answer ? answer() : 0;
}

// With 0 the very first save fails; a negative count switches the failure off.
void FakeInstallerSystem::fail_shell_link_after(int saved, std::string reason) {
    std::lock_guard lock(mutex_);
    links_before_failure_ = saved;
    link_failure_ = std::move(reason);
}

std::vector<std::string> FakeInstallerSystem::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

// rfind from position 0 can match only at the start, so this is a prefix test. An empty prefix
// returns the full log.
std::vector<std::string> FakeInstallerSystem::calls_starting_with(const std::string& prefix) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& call : calls_)
        if (call.rfind(prefix, 0) == 0) out.push_back(call);
    return out;
}

std::map<std::string, std::string> FakeInstallerSystem::files() const {
    std::lock_guard lock(mutex_);
    return files_;
}

bool FakeInstallerSystem::has_directory(const std::string& path) const {
    std::lock_guard lock(mutex_);
    return directories_.count(path) > 0;
}

std::map<std::string, std::string> FakeInstallerSystem::registry_values(const std::string& key_path) const {
    std::lock_guard lock(mutex_);
    auto it = registry_.find(key_path);
    return it == registry_.end() ? std::map<std::string, std::string>{} : it->second;
}

std::vector<ShortcutSpec> FakeInstallerSystem::shortcuts() const {
    std::lock_guard lock(mutex_);
    return shortcuts_;
}

std::string FakeInstallerSystem::working_directory() const {
    std::lock_guard lock(mutex_);
    return cwd_;
}

int FakeInstallerSystem::slept_seconds() const {
    std::lock_guard lock(mutex_);
    return slept_;
}

// For callers that do not hold the mutex. Methods that already hold it push to calls_ themselves.
void FakeInstallerSystem::record(std::string call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
}

CommandResult FakeInstallerSystem::run(const std::string& command_line, int timeout_seconds) {
    record("run " + std::to_string(timeout_seconds) + " " + command_line);
    std::shared_ptr<CommandHandler> handler;
    {
        std::lock_guard lock(mutex_);
        // Newest rule first, whatever the prefix length: with "net" added before "net stop", the
        // line "net stop x" goes to the second; added the other way round, "net" would take it.
        for (auto it = handlers_.rbegin(); it != handlers_.rend(); ++it) {
            if (command_line.rfind(it->first, 0) == 0) {
                handler = it->second;
                break;
            }
        }
    }
    // Called without the lock: a handler may write files, as a real tool does.
    return handler ? (*handler)(command_line) : CommandResult{};
}

void FakeInstallerSystem::start_detached(const std::string& command_line) { record("start " + command_line); }

// Returns at once and only adds up the time: sleeps of 5 and 3 make slept_seconds() return 8.
void FakeInstallerSystem::sleep_seconds(int seconds) {
    std::lock_guard lock(mutex_);
    slept_ += seconds;
    calls_.push_back("sleep " + std::to_string(seconds));
}

bool FakeInstallerSystem::is_admin() {
    std::lock_guard lock(mutex_);
    return admin_;
}

void FakeInstallerSystem::relaunch_elevated(const std::string& parameters) {
    record("relaunch runas " + parameters);
}

// Empty text when no short path was scripted, even if the long path exists.
std::string FakeInstallerSystem::short_path_name(const std::string& path) {
    std::lock_guard lock(mutex_);
    auto it = short_paths_.find(path);
    return it == short_paths_.end() ? std::string() : it->second;
}

// A variable set to empty text is returned as such; nothing is returned only for a name that was
// not set.
std::optional<std::string> FakeInstallerSystem::environment(const std::string& name) {
    std::lock_guard lock(mutex_);
    auto it = environment_.find(name);
    if (it == environment_.end()) return std::nullopt;
    return it->second;
}

// A missing folder throws before cwd_ or the log changes. Paths passed to the other methods are
// not resolved against this folder.
void FakeInstallerSystem::set_working_directory(const std::string& path) {
    std::lock_guard lock(mutex_);
    if (!directories_.count(path)) throw InstallerSystemError("dossier introuvable : " + path);
    cwd_ = path;
    calls_.push_back("cwd " + path);
}

// Merges into the key: names not given keep their values. One call makes one log entry, such as
// "reg K A=1 B=2". An empty list is logged but does not create the key.
void FakeInstallerSystem::set_registry_strings(const std::string& key_path,
                                               const std::vector<std::pair<std::string, std::string>>& values) {
    std::lock_guard lock(mutex_);
    if (auto it = registry_failures_.find(key_path); it != registry_failures_.end())
        throw InstallerSystemError(it->second);
    std::string call = "reg " + key_path;
    for (const auto& [name, value] : values) {
        registry_[key_path][name] = value;
        call += " " + name + "=" + value;
    }
    calls_.push_back(call);
}

std::unique_ptr<ShellLinks> FakeInstallerSystem::open_shell_links() {
    std::lock_guard lock(mutex_);
    // Fails the opening itself, whereas fail_shell_link_after lets the opening succeed and fails a
    // later save.
    if (!shell_failure_.empty()) throw InstallerSystemError(shell_failure_);
    return std::make_unique<Links>(*this);
}

void FakeInstallerSystem::download(const std::string& url, const std::string& path) {
    // Logged before the outcome is known, so failed downloads appear too.
    record("download " + url + " -> " + path);
    std::function<void(const std::string&, const std::string&)> handler;
    {
        std::lock_guard lock(mutex_);
        handler = download_;
    }
    if (!handler) throw InstallerSystemError("pas de connexion reseau");
    // The handler has to store the file, for instance with put_file; nothing is written here on
    // its behalf.
    handler(url, path);
}

std::string FakeInstallerSystem::sha256_file(const std::string& path) {
    std::lock_guard lock(mutex_);
    auto file = files_.find(path);
    if (file == files_.end()) throw InstallerSystemError("fichier introuvable : " + path);
    auto digest = digests_.find(file->second);
    return digest == digests_.end() ? std::string(64, '0') : digest->second;
}

bool FakeInstallerSystem::exists(const std::string& path) {
    std::lock_guard lock(mutex_);
    return files_.count(path) > 0 || directories_.count(path) > 0 || is_drive(path);
}

bool FakeInstallerSystem::is_directory(const std::string& path) {
    std::lock_guard lock(mutex_);
    return directories_.count(path) > 0 || is_drive(path);
}

std::string FakeInstallerSystem::read_file(const std::string& path) {
    std::lock_guard lock(mutex_);
    auto it = files_.find(path);
    if (it == files_.end()) throw InstallerSystemError("fichier introuvable : " + path);
    return it->second;
}

// Call with the mutex held. A path without a backslash has an empty parent and is refused.
void FakeInstallerSystem::require_parent(const std::string& path) const {
    const std::string parent = parent_of(path);
    if (!is_drive(parent) && !directories_.count(parent))
        throw InstallerSystemError("dossier introuvable : " + parent);
}

// Both checks come before the change, so a failed write keeps the old content and logs nothing. An
// existing file is replaced.
void FakeInstallerSystem::write_file(const std::string& path, const std::string& bytes) {
    std::lock_guard lock(mutex_);
    require_parent(path);
    if (locked_.count(path)) throw InstallerSystemError(locked_message(path));
    files_[path] = bytes;
    calls_.push_back("write " + path);
}

void FakeInstallerSystem::append_file(const std::string& path, const std::string& bytes) {
    std::lock_guard lock(mutex_);
    require_parent(path);
    if (locked_.count(path)) throw InstallerSystemError(locked_message(path));
    // Creates the file when it is missing. Unlike write_file, an append leaves no log entry.
    files_[path] += bytes;
}

std::uint64_t FakeInstallerSystem::file_size(const std::string& path) {
    std::lock_guard lock(mutex_);
    auto it = files_.find(path);
    if (it == files_.end()) throw InstallerSystemError("fichier introuvable : " + path);
    return it->second.size();
}

void FakeInstallerSystem::move_file(const std::string& from, const std::string& to) {
    std::lock_guard lock(mutex_);
    if (locked_.count(from)) throw InstallerSystemError(locked_message(from));
    // A move does not replace: an existing file or folder at the target throws, which also covers
    // moving a file onto itself.
    if (files_.count(to) || directories_.count(to))
        throw InstallerSystemError("[WinError 183] Impossible de creer un fichier deja existant: '" + to + "'");
    require_parent(to);
    auto it = files_.find(from);
    if (it == files_.end()) throw InstallerSystemError("fichier introuvable : " + from);
    // Adding a map entry leaves other iterators valid, so the source can still be erased through
    // it afterwards.
    files_[to] = std::move(it->second);
    files_.erase(it);
    calls_.push_back("move " + from + " -> " + to);
}

void FakeInstallerSystem::copy_file(const std::string& from, const std::string& to) {
    std::lock_guard lock(mutex_);
    auto source = files_.find(from);
    if (source == files_.end()) throw InstallerSystemError("fichier introuvable : " + from);
    require_parent(to);
    // Only the target's lock matters, so a running program can be copied from but not overwritten.
    if (locked_.count(to)) throw InstallerSystemError(locked_message(to));
    files_[to] = source->second;
    calls_.push_back("copy " + from + " -> " + to);
}

// Deleting a missing file succeeds and is logged; a locked one throws before either happens.
void FakeInstallerSystem::remove_file(const std::string& path) {
    std::lock_guard lock(mutex_);
    if (locked_.count(path)) throw InstallerSystemError(locked_message(path));
    files_.erase(path);
    calls_.push_back("delete " + path);
}

void FakeInstallerSystem::remove_tree(const std::string& path) {
    std::lock_guard lock(mutex_);
    // Logged before the work, so a removal that ends in an error is in the log as well.
    calls_.push_back("rmtree " + path);
    // Like a recursive delete on Windows: everything that can go goes; a
    // locked file stays, with the folders above it, and the first one is reported.
    std::string first_locked;
    for (auto it = files_.begin(); it != files_.end();) {
        if (!is_inside(it->first, path)) {
            ++it;
        } else if (locked_.count(it->first)) {
            // The map is sorted, so the file reported is the first locked one in path order.
            if (first_locked.empty()) first_locked = it->first;
            ++it;
        } else {
            it = files_.erase(it);
        }
    }
    for (auto it = directories_.begin(); it != directories_.end();) {
        // A lock on a path with no file holds nothing back. With C:\app\bin\a.exe locked, removing
        // C:\app keeps C:\app and C:\app\bin but drops C:\app\data.
        const bool holds_locked = std::any_of(locked_.begin(), locked_.end(), [&](const std::string& f) {
            return files_.count(f) && is_inside(f, *it);
        });
        if ((*it == path || is_inside(*it, path)) && !holds_locked) {
            it = directories_.erase(it);
        } else {
            ++it;
        }
    }
    // Thrown last, once all that can be removed is gone.
    if (!first_locked.empty()) throw InstallerSystemError(locked_message(first_locked));
}

// Climbs from the path to its drive: C:\a\b adds C:\a\b and C:\a, then stops at C:. Folders
// already present are left as they are. Call with the mutex held.
void FakeInstallerSystem::add_directories(const std::string& path) {
    for (std::string p = path; !p.empty() && !is_drive(p); p = parent_of(p)) directories_.insert(p);
}

void FakeInstallerSystem::create_directories(const std::string& path, bool exist_ok) {
    std::lock_guard lock(mutex_);
    // exist_ok concerns the last folder only; existing parents are accepted either way.
    if (directories_.count(path) && !exist_ok)
        throw InstallerSystemError("[WinError 183] Impossible de creer un fichier deja existant: '" + path + "'");
    if (files_.count(path)) throw InstallerSystemError("un fichier porte ce nom : " + path);
    add_directories(path);
    calls_.push_back("mkdir " + path);
}

// Creates missing parents where write_file would throw, and writes over a locked file too.
void FakeInstallerSystem::put_file(const std::string& path, const std::string& bytes) {
    std::lock_guard lock(mutex_);
    add_directories(parent_of(path));
    files_[path] = bytes;
}

}  // namespace vellora::platform
