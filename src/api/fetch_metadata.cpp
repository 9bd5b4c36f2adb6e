#include "api/fetch_metadata.h"

namespace vellora {

bool fetch_metadata_allows(std::string_view method, const FetchMetadata& meta, bool origin_allowed) {
    const std::string_view site = meta.site;
    if (site.empty() || site == "same-origin" || site == "same-site" || site == "none") return true;
    if (method == "GET" && meta.mode == "navigate" && meta.dest == "document") return true;
    return origin_allowed;
}

}  // namespace vellora
