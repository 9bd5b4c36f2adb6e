/*
 * Reads and changes environment variables and finds the program's folder and the machine's short
 * name.
 */
#include "platform/environment.h"

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace vellora::platform {

std::optional<std::string> get_environment_variable(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

void set_environment_variable(const std::string& name, const std::optional<std::string>& value) {
    // An empty text sets the variable to empty; only nullopt removes it.
    if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
    } else {
        ::unsetenv(name.c_str());
    }
}

std::string executable_directory() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // Without a readable link the working directory stands in, or an empty path if that fails too.
    if (ec) return std::filesystem::current_path(ec).string();
    return exe.parent_path().string();
}

std::string host_name() {
    std::array<char, 256> buffer{};
    if (::gethostname(buffer.data(), buffer.size() - 1) != 0) return {};
    std::string name(buffer.data());
    // "till3.shop.lan" becomes "till3"; without a dot, find gives npos and the whole name stays.
    return name.substr(0, name.find('.'));
}

}  // namespace vellora::platform
