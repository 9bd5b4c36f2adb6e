#include "gui/model/logs_model.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "base/utf8.h"
#include "utils/paths.h"

namespace vellora::gui {

namespace fs = std::filesystem;

namespace {

// Every byte that does not start a well-formed UTF-8 sequence becomes U+FFFD,
// so one stray byte costs one character, not the day's log.
std::string valid_utf8(std::string text) {
    const std::size_t clean = ascii_prefix_length(text);
    std::string out = text.substr(0, clean);
    for (std::size_t pos = clean; pos < text.size();) append_utf8(out, next_code_point(text, pos));
    return out;
}

}  // namespace

std::optional<fs::path> newest_log_file(const fs::path& log_dir) {
    std::error_code ec;
    std::optional<std::string> newest;
    for (fs::directory_iterator it(log_dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = path_to_utf8(it->path().filename());
        if (name.rfind("stampelo_", 0) == 0 && (!newest || name > *newest)) newest = std::move(name);
    }
    if (!newest) return std::nullopt;
    return log_dir / path_from_utf8(*newest);
}

std::string load_logs(const fs::path& log_dir) {
    const std::string none = "Aucun fichier journal trouvé.";
    std::error_code ec;
    if (!fs::is_directory(log_dir, ec)) return none;
    const auto file = newest_log_file(log_dir);
    if (!file) return none;
    const std::string failure = "Erreur lors de la lecture du journal: ";
    if (!fs::is_regular_file(*file, ec)) return failure + path_to_utf8(*file) + " n'est pas un fichier";
    std::ifstream in(*file, std::ios::binary);
    if (!in) return failure + "ouverture impossible de " + path_to_utf8(*file);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return failure + "lecture impossible de " + path_to_utf8(*file);
    return valid_utf8(std::move(content));
}

}  // namespace vellora::gui
