#pragma once

namespace vellora {

struct Application;
struct Services;

// Adds every route group's routes to the table, in the order of the groups
// (route_groups.cpp), each handed the services it uses.
void register_routes(Application& app, const Services& services);

}  // namespace vellora
