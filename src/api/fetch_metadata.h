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
// no Sec-Fetch-Site (not a browser, or an old one), same-origin, same-site
// and none (typed by the user); a top-level GET navigation; a cross-site
// request from an allowed origin. Everything else is refused.
bool fetch_metadata_allows(std::string_view method, const FetchMetadata& meta, bool origin_allowed);

}  // namespace vellora
