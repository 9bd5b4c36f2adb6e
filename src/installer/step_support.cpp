#include "installer/step_support.h"

namespace vellora::installer {

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

std::string in_install_dir(const std::string& name) { return std::string(INSTALL_DIR) + "\\" + name; }

bool contains(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

std::string first_characters(const std::string& text, std::size_t n) {
    std::size_t i = 0;
    for (std::size_t count = 0; i < text.size() && count < n; ++count) {
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    }
    return text.substr(0, i);
}

std::string message_of(const platform::CommandResult& r) {
    return first_characters(r.error.empty() ? r.output : r.error, 200);
}

std::string batch_file(std::initializer_list<std::string> lines) {
    std::string out;
    for (const auto& line : lines) out += line + "\r\n";
    return out;
}

bool grant(platform::Processes& processes, const LogFn& log, const std::string& arguments) {
    const auto r = processes.run("icacls " + arguments, 15);
    if (r.exit_code == 0) return true;
    log("Erreur droits (code " + std::to_string(r.exit_code) + ") : " + message_of(r));
    return false;
}

}  // namespace vellora::installer
