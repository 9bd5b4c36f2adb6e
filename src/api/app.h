#pragma once

#include "api/http/application.h"

namespace vellora {

// Builds the application: static folder under the working directory, origin
// list from the settings, home page written, every route module registered.
// Throws when the home page cannot be written.
Application create_app();

}  // namespace vellora
