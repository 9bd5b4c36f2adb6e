#pragma once

#include "base/json.h"

namespace vellora {

namespace queue {
class PrintQueue;
}  // namespace queue

// What the routes work with, handed to them by the program that serves them.
// Both must outlive the application.
struct Services {
    const Json& settings;                      // the settings map, read-only while serving
    queue::PrintQueue* print_queue = nullptr;  // none open: queued requests get 503
};

}  // namespace vellora
