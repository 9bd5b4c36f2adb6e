#include "api/http/file_answer.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

#include "api/http/json_io.h"
#include "utils/paths.h"

namespace vellora {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> read_whole_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The content type a static file is sent with, by its extension.
std::string_view content_type_for(const fs::path& file) {
    std::string ext = path_to_utf8(file.extension());
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
        {".html", "text/html; charset=utf-8"},
        {".htm", "text/html; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".json", "application/json"},
        {".txt", "text/plain; charset=utf-8"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},
        {".svg", "image/svg+xml"},
        {".ico", "image/x-icon"},
        {".webp", "image/webp"},
        {".pdf", "application/pdf"},
    };
    for (const auto& [e, type] : kTypes)
        if (e == ext) return type;
    return "application/octet-stream";
}

}  // namespace

void send_file(const httplib::Request& req, httplib::Response& res, const fs::path& file) {
    auto bytes = read_whole_file(file);
    if (!bytes) return send_plain(res, 404, "Not Found");
    // The server cuts the body to the asked range; the status must say so.
    res.status = req.ranges.empty() ? 200 : 206;
    res.set_content(std::move(*bytes), std::string(content_type_for(file)));
}

}  // namespace vellora
