#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "base/json.h"

namespace vellora {

// The body of GET /health.
Json health_payload();

// The file a /static/ path names, or nothing when it does not stay inside the
// static folder (".." segments, absolute paths, links that lead out) or is not
// a regular file.
std::optional<std::filesystem::path> _static_file(const std::filesystem::path& static_dir, std::string_view relative);

// The content type a static file is sent with, by its extension.
std::string_view _content_type_for(const std::filesystem::path& file);

}  // namespace vellora
