#include <algorithm>

#include "platform/fake/installer_system/fake_paths.h"
#include "platform/fake/installer_system_fake.h"

namespace vellora::platform {

FakeRegistry::FakeRegistry(FakeCallLog& log) : log_(log) {}

void FakeRegistry::fail_key(const std::string& key_path, std::string reason) {
    std::lock_guard lock(mutex_);
    failures_[key_path] = std::move(reason);
}

void FakeRegistry::put_string(const std::string& key_path, const std::string& name, std::string value) {
    std::lock_guard lock(mutex_);
    strings_[key_path][name] = std::move(value);
}

std::map<std::string, std::uint32_t> FakeRegistry::dwords(const std::string& key_path) const {
    std::lock_guard lock(mutex_);
    auto it = dwords_.find(key_path);
    return it == dwords_.end() ? std::map<std::string, std::uint32_t>{} : it->second;
}

bool FakeRegistry::has_key(const std::string& key_path) const {
    std::lock_guard lock(mutex_);
    return strings_.count(key_path) > 0 || dwords_.count(key_path) > 0;
}

void FakeRegistry::check_writable(const std::string& key_path) const {
    if (auto it = failures_.find(key_path); it != failures_.end()) throw InstallerSystemError(it->second);
}

std::map<std::string, std::string> FakeRegistry::strings(const std::string& key_path) {
    std::lock_guard lock(mutex_);
    auto it = strings_.find(key_path);
    return it == strings_.end() ? std::map<std::string, std::string>{} : it->second;
}

void FakeRegistry::set_strings(const std::string& key_path,
                               const std::vector<std::pair<std::string, std::string>>& values) {
    std::lock_guard lock(mutex_);
    check_writable(key_path);
    std::string call = "reg " + key_path;
    for (const auto& [name, value] : values) {
        strings_[key_path][name] = value;
        call += " " + name + "=" + value;
    }
    log_.record(call);
}

std::optional<std::uint32_t> FakeRegistry::dword(const std::string& key_path, const std::string& name) {
    std::lock_guard lock(mutex_);
    auto key = dwords_.find(key_path);
    if (key == dwords_.end()) return std::nullopt;
    auto value = key->second.find(name);
    return value == key->second.end() ? std::nullopt : std::optional<std::uint32_t>(value->second);
}

void FakeRegistry::set_dword(const std::string& key_path, const std::string& name, std::uint32_t value) {
    std::lock_guard lock(mutex_);
    check_writable(key_path);
    dwords_[key_path][name] = value;
    log_.record("reg " + key_path + " " + name + "=dword:" + std::to_string(value));
}

void FakeRegistry::delete_value(const std::string& key_path, const std::string& name) {
    std::lock_guard lock(mutex_);
    if (auto it = strings_.find(key_path); it != strings_.end()) it->second.erase(name);
    if (auto it = dwords_.find(key_path); it != dwords_.end()) it->second.erase(name);
    log_.record("reg delete " + key_path + " " + name);
}

void FakeRegistry::delete_tree(const std::string& key_path) {
    std::lock_guard lock(mutex_);
    auto below = [&](const auto& entry) {
        return entry.first == key_path || fake_paths::is_inside(entry.first, key_path);
    };
    std::erase_if(strings_, below);
    std::erase_if(dwords_, below);
    log_.record("reg delete " + key_path);
}

}  // namespace vellora::platform
