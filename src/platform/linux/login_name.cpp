/*
 * Names the user the process acts as: the account of the effective user ID first, then a non-empty
 * USER, otherwise nothing.
 */
#include "platform/login_name.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

#include "platform/environment.h"

namespace vellora::platform {

std::optional<std::string> login_name() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf may give -1 for no fixed limit, hence the fallback size. The entry's strings live in
    // this buffer.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_name != nullptr && found->pw_name[0] != '\0')
        return std::string(found->pw_name);
    auto user = get_environment_variable("USER");
    if (user && !user->empty()) return user;
    return std::nullopt;
}

}  // namespace vellora::platform
