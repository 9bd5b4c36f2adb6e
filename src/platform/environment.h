#pragma once

#include <optional>
#include <string>

namespace vellora::platform {

// Value of an environment variable as UTF-8, or nothing when it is unset.
std::optional<std::string> get_environment_variable(const std::string& name);

// Sets (or, with nothing, removes) a variable of this process. Used by tests
// and by tools that point the data folder somewhere else.
void set_environment_variable(const std::string& name, const std::optional<std::string>& value);

// The folder that holds the running executable, as UTF-8.
std::string executable_directory();

// This machine's host name (the DNS name, without its domain), as UTF-8;
// empty text when it cannot be read.
std::string host_name();

}  // namespace vellora::platform
