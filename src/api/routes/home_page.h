#pragma once

#include <filesystem>
#include <string>

namespace vellora {

// The French home page: fixed text, no live data.
const std::string& home_page_html();

// Creates the static folder if missing and writes index.html in it, replacing
// any earlier file. Throws when the file cannot be written.
void create_static_content(const std::filesystem::path& static_dir);

}  // namespace vellora
