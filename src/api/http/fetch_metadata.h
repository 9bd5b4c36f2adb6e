#pragma once

#include <string_view>

namespace vellora {

// The request's Sec-Fetch-* headers (empty text when absent).
struct FetchMetadata {
    std::string_view site;
    std::string_view mode;
    std::string_view dest;
};

// Fetch Metadata resource isolation: CORS only hides answers, so a page of
// any site could still make the browser send a request that prints. Allowed:
// no Sec-Fetch-Site (not a browser, or an old one), same-origin and none
// (typed by the user); a request of another site from an allowed origin; a
// top-level GET navigation of another site to `/` or `/health` only, since
// every other GET route prints or writes somewhere (window.open from any page
// would do). A same-site page (another port or subdomain of this host) is
// another site here: it is no part of the web application.
bool fetch_metadata_allows(std::string_view method, std::string_view path, const FetchMetadata& meta,
                           bool origin_allowed);

}  // namespace vellora
