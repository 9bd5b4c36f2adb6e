#include <algorithm>

#include "platform/fake/installer_system/fake_paths.h"
#include "platform/fake/installer_system_fake.h"

namespace vellora::platform {

namespace {

std::string locked_message(const std::string& path) {
    return "[WinError 32] Le processus ne peut pas acceder au fichier car ce fichier est utilise par un autre "
           "processus: '" +
           path + "'";
}

std::string already_exists_message(const std::string& path) {
    return "[WinError 183] Impossible de creer un fichier deja existant: '" + path + "'";
}

}  // namespace

FakeFiles::FakeFiles(FakeCallLog& log) : log_(log) {
    directories_ = {"C:\\windows",       "C:\\windows\\system32",   "C:\\users", "C:\\users\\caisse", "C:\\Users",
                    "C:\\Users\\Public", fake_paths::PUBLIC_DESKTOP};
}

void FakeFiles::put_file(const std::string& path, const std::string& bytes) {
    std::lock_guard lock(mutex_);
    add_directories(fake_paths::parent_of(path));
    files_[path] = bytes;
}

void FakeFiles::lock_file(const std::string& path) {
    std::lock_guard lock(mutex_);
    locked_.insert(path);
}

void FakeFiles::set_digest(const std::string& bytes, std::string digest) {
    std::lock_guard lock(mutex_);
    digests_[bytes] = std::move(digest);
}

void FakeFiles::set_short_path(const std::string& path, std::string short_path) {
    std::lock_guard lock(mutex_);
    short_paths_[path] = std::move(short_path);
}

std::map<std::string, std::string> FakeFiles::all() const {
    std::lock_guard lock(mutex_);
    return files_;
}

bool FakeFiles::has_directory(const std::string& path) const {
    std::lock_guard lock(mutex_);
    return directories_.count(path) > 0;
}

void FakeFiles::place_file(const std::string& path, const std::string& bytes) {
    std::lock_guard lock(mutex_);
    require_parent(path);
    files_[path] = bytes;
}

bool FakeFiles::exists(const std::string& path) {
    std::lock_guard lock(mutex_);
    return files_.count(path) > 0 || directories_.count(path) > 0 || fake_paths::is_drive(path);
}

bool FakeFiles::is_directory(const std::string& path) {
    std::lock_guard lock(mutex_);
    return directories_.count(path) > 0 || fake_paths::is_drive(path);
}

std::string FakeFiles::read_file(const std::string& path) {
    std::lock_guard lock(mutex_);
    auto it = files_.find(path);
    if (it == files_.end()) throw InstallerSystemError("fichier introuvable : " + path);
    return it->second;
}

void FakeFiles::require_parent(const std::string& path) const {
    const std::string parent = fake_paths::parent_of(path);
    if (!fake_paths::is_drive(parent) && !directories_.count(parent))
        throw InstallerSystemError("dossier introuvable : " + parent);
}

void FakeFiles::write_file(const std::string& path, const std::string& bytes) {
    std::lock_guard lock(mutex_);
    require_parent(path);
    if (locked_.count(path)) throw InstallerSystemError(locked_message(path));
    files_[path] = bytes;
    log_.record("write " + path);
}

void FakeFiles::append_file(const std::string& path, const std::string& bytes) {
    std::lock_guard lock(mutex_);
    require_parent(path);
    if (locked_.count(path)) throw InstallerSystemError(locked_message(path));
    files_[path] += bytes;
}

std::uint64_t FakeFiles::file_size(const std::string& path) {
    std::lock_guard lock(mutex_);
    auto it = files_.find(path);
    if (it == files_.end()) throw InstallerSystemError("fichier introuvable : " + path);
    return it->second.size();
}

std::string FakeFiles::sha256_file(const std::string& path) {
    std::lock_guard lock(mutex_);
    auto file = files_.find(path);
    if (file == files_.end()) throw InstallerSystemError("fichier introuvable : " + path);
    auto digest = digests_.find(file->second);
    return digest == digests_.end() ? std::string(64, '0') : digest->second;
}

std::string FakeFiles::short_path_name(const std::string& path) {
    std::lock_guard lock(mutex_);
    auto it = short_paths_.find(path);
    return it == short_paths_.end() ? std::string() : it->second;
}

void FakeFiles::copy_file(const std::string& from, const std::string& to) {
    std::lock_guard lock(mutex_);
    auto source = files_.find(from);
    if (source == files_.end()) throw InstallerSystemError("fichier introuvable : " + from);
    require_parent(to);
    if (locked_.count(to)) throw InstallerSystemError(locked_message(to));
    files_[to] = source->second;
    log_.record("copy " + from + " -> " + to);
}

void FakeFiles::move_file(const std::string& from, const std::string& to) {
    std::lock_guard lock(mutex_);
    if (locked_.count(from)) throw InstallerSystemError(locked_message(from));
    if (files_.count(to) || directories_.count(to)) throw InstallerSystemError(already_exists_message(to));
    require_parent(to);
    auto it = files_.find(from);
    if (it == files_.end()) throw InstallerSystemError("fichier introuvable : " + from);
    files_[to] = std::move(it->second);
    files_.erase(it);
    log_.record("move " + from + " -> " + to);
}

void FakeFiles::remove_file(const std::string& path) {
    std::lock_guard lock(mutex_);
    if (locked_.count(path)) throw InstallerSystemError(locked_message(path));
    files_.erase(path);
    log_.record("delete " + path);
}

void FakeFiles::remove_tree(const std::string& path) {
    std::lock_guard lock(mutex_);
    log_.record("rmtree " + path);
    // Like a recursive delete on Windows: everything that can go goes; a
    // locked file stays, with the folders above it, and the first one is reported.
    std::string first_locked;
    for (auto it = files_.begin(); it != files_.end();) {
        if (!fake_paths::is_inside(it->first, path)) {
            ++it;
        } else if (locked_.count(it->first)) {
            if (first_locked.empty()) first_locked = it->first;
            ++it;
        } else {
            it = files_.erase(it);
        }
    }
    for (auto it = directories_.begin(); it != directories_.end();) {
        const bool holds_locked = std::any_of(locked_.begin(), locked_.end(), [&](const std::string& f) {
            return files_.count(f) && fake_paths::is_inside(f, *it);
        });
        if ((*it == path || fake_paths::is_inside(*it, path)) && !holds_locked) {
            it = directories_.erase(it);
        } else {
            ++it;
        }
    }
    if (!first_locked.empty()) throw InstallerSystemError(locked_message(first_locked));
}

void FakeFiles::add_directories(const std::string& path) {
    for (std::string p = path; !p.empty() && !fake_paths::is_drive(p); p = fake_paths::parent_of(p))
        directories_.insert(p);
}

void FakeFiles::create_directories(const std::string& path, bool exist_ok) {
    std::lock_guard lock(mutex_);
    if (directories_.count(path) && !exist_ok) throw InstallerSystemError(already_exists_message(path));
    if (files_.count(path)) throw InstallerSystemError("un fichier porte ce nom : " + path);
    add_directories(path);
    log_.record("mkdir " + path);
}

}  // namespace vellora::platform
