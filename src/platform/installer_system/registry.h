#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/installer_system/error.h"

namespace vellora::platform {

// HKEY_LOCAL_MACHINE in the native 64-bit view; key paths below it. Every
// call that can fail throws InstallerSystemError.
class Registry {
public:
    virtual ~Registry() = default;

    // The REG_SZ values of a key by name; empty when the key does not exist.
    virtual std::map<std::string, std::string> strings(const std::string& key_path) = 0;
    // Creates (or opens) the key and sets each REG_SZ value.
    virtual void set_strings(const std::string& key_path,
                             const std::vector<std::pair<std::string, std::string>>& values) = 0;
    // Nothing when the value (or its key) does not exist or has another type.
    virtual std::optional<std::uint32_t> dword(const std::string& key_path, const std::string& name) = 0;
    virtual void set_dword(const std::string& key_path, const std::string& name, std::uint32_t value) = 0;
    // A value or key that is not there is no error.
    virtual void delete_value(const std::string& key_path, const std::string& name) = 0;
    virtual void delete_tree(const std::string& key_path) = 0;
};

}  // namespace vellora::platform
