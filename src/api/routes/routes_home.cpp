#include "api/routes/health.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <sstream>

#include "api/http/application.h"
#include "api/http/json_io.h"
#include "api/routes/route_modules.h"
#include "api/http/local_time_text.h"
#include "utils/config.h"
#include "utils/paths.h"

namespace vellora {

namespace fs = std::filesystem;

namespace {

// A setting as stored, or the fallback when it is absent.
Json setting_or(std::string_view key, Json fallback) {
    const Json& cfg = config();
    auto it = cfg.find(key);
    return it == cfg.end() ? fallback : *it;
}

std::optional<std::string> read_whole_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void send_file(const httplib::Request& req, httplib::Response& res, const fs::path& file) {
    auto bytes = read_whole_file(file);
    if (!bytes) return send_plain(res, 404, "Not Found");
    // The server cuts the body to the asked range; the status must say so.
    res.status = req.ranges.empty() ? 200 : 206;
    res.set_content(std::move(*bytes), std::string(_content_type_for(file)));
}

void health_check(httplib::Response& res) { send_json(res, 200, health_payload()); }

}  // namespace

Json health_payload() {
    Json body = Json::object();
    body["status"] = "ok";
    body["version"] = VERSION;
    body["time"] = local_time_text();
    body["default_printer"] = setting_or("default_printer_name", nullptr);
    body["default_printer_width"] = setting_or("default_printer_width", "58mm");
    body["default_encoding"] = "ascii";
    body["universal_ascii"] = true;
    body["ascii_support"] = true;
    body["french_conversion"] = true;
    body["all_printers_ascii"] = setting_or("force_ascii_for_all", true);
    body["smart_fallback"] = setting_or("smart_fallback", true);
    return body;
}

std::optional<fs::path> _static_file(const fs::path& static_dir, std::string_view relative) {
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

std::string_view _content_type_for(const fs::path& file) {
    std::string ext = path_to_utf8(file.extension());
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
        {".html", "text/html; charset=utf-8"}, {".htm", "text/html; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},   {".js", "text/javascript; charset=utf-8"},
        {".json", "application/json"},          {".txt", "text/plain; charset=utf-8"},
        {".png", "image/png"},                  {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},                {".gif", "image/gif"},
        {".svg", "image/svg+xml"},              {".ico", "image/x-icon"},
        {".webp", "image/webp"},                {".pdf", "application/pdf"},
    };
    for (const auto& [e, type] : kTypes)
        if (e == ext) return type;
    return "application/octet-stream";
}

void register_frame_routes(Application& app) {
    add_route(app, "GET", "/", [dir = app.static_dir](const httplib::Request& req, httplib::Response& res, const RouteParams&) {
        send_file(req, res, dir / "index.html");
    });
    add_route(app, "GET", "/health",
              [](const httplib::Request&, httplib::Response& res, const RouteParams&) { health_check(res); });
}

void register_static_route(Application& app) {
    add_route(app, "GET", "/static/{filename:path}",
              [dir = app.static_dir](const httplib::Request& req, httplib::Response& res, const RouteParams& params) {
                  auto file = _static_file(dir, params.text("filename"));
                  if (!file) return send_plain(res, 404, "Not Found");
                  send_file(req, res, *file);
              });
}

}  // namespace vellora
