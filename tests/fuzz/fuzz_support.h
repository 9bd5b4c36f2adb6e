#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace vellora::fuzz {

// Once per process: a private data folder (PROGRAMDATA) in a temp folder
// removed at exit, the settings module set up there, and no log handler (a
// fuzz run writes millions of lines). The working folder is left alone:
// libFuzzer reads corpus files by their relative names.
void prepare_process();

// That temp folder.
const std::filesystem::path& private_folder();

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

}  // namespace vellora::fuzz
