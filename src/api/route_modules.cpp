#include "api/route_modules.h"

#include "api/app.h"

namespace vellora {

void register_routes(Application& app) {
    register_frame_routes(app);
    register_static_route(app);
}

}  // namespace vellora
