#pragma once

// Reading an ESC/POS job for the developer tools: a file, or standard input.
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>

#include "utils/paths.h"

namespace vellora::tools {

// The job's bytes from the file (a UTF-8 path), or from standard input when
// path is null; nothing when the file cannot be opened.
inline std::optional<std::string> read_job(const char* path) {
    if (!path) {
        std::ios::sync_with_stdio(false);
        return std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    }
    std::ifstream in(path_from_utf8(path), std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace vellora::tools
