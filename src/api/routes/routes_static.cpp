// GET /static/{filename}: the files of the static folder, and nothing outside it.
#include <httplib.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "api/http/application.h"
#include "api/http/file_answer.h"
#include "api/http/json_io.h"
#include "api/services.h"
#include "utils/paths.h"

namespace vellora {

namespace {

namespace fs = std::filesystem;

// The file a /static/ path names, or nothing when it does not stay inside the
// static folder (".." segments, absolute paths, links that lead out) or is not
// a regular file.
std::optional<fs::path> static_file(const fs::path& static_dir, std::string_view relative) {
    const fs::path rel = path_from_utf8(relative);
    if (relative.empty() || rel.has_root_path()) return std::nullopt;
    for (const auto& part : rel)
        if (part == "..") return std::nullopt;
    std::error_code ec;
    const fs::path root = fs::weakly_canonical(static_dir, ec);
    if (ec) return std::nullopt;
    const fs::path file = fs::weakly_canonical(root / rel, ec);
    if (ec) return std::nullopt;
    // The resolved file (links followed) must still lie under the folder.
    auto [root_end, file_it] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
    if (root_end != root.end()) return std::nullopt;
    if (!fs::is_regular_file(file, ec)) return std::nullopt;
    return file;
}

}  // namespace

void register_static_route(Application& app, const Services&) {
    add_route(app, "GET", "/static/{filename:path}",
              [dir = app.static_dir](const httplib::Request& req, httplib::Response& res, const RouteParams& params) {
                  auto file = static_file(dir, params.text("filename"));
                  if (!file) return send_plain(res, 404, "Not Found");
                  send_file(req, res, *file);
              });
}

}  // namespace vellora
