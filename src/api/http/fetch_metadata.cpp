#include "api/http/fetch_metadata.h"

namespace vellora {

bool fetch_metadata_allows(std::string_view method, std::string_view path, const FetchMetadata& meta,
                           bool origin_allowed) {
    const std::string_view site = meta.site;
    if (site.empty() || site == "same-origin" || site == "none") return true;
    if (origin_allowed) return true;
    // The client script is fixed text with no effect: any page may load it.
    if ((method == "GET" || method == "HEAD") && path == "/vellora.js") return true;
    return method == "GET" && meta.mode == "navigate" && meta.dest == "document" && (path == "/" || path == "/health");
}

}  // namespace vellora
