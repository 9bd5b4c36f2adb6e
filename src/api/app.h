#pragma once

#include "api/http/application.h"
#include "api/services.h"

namespace vellora {

// Builds the application: static folder under the working directory, origin
// list from the settings, home page written, every route group registered
// with the services. Throws when the home page cannot be written.
Application create_app(const Services& services);

}  // namespace vellora
