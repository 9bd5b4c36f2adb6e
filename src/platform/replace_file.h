#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vellora::platform {

// Replaces `target` with `bytes` so that a reader (or the next start after a
// crash or a full disk) sees either the old file whole or the new one whole:
// the bytes go to a temporary file in the same folder, are flushed to the disk,
// then the temporary file is renamed over the target. An existing target's
// permissions are kept. On failure the target is untouched, the temporary file
// is removed, and `error` says what failed (French). Never throws.
bool replace_file_atomically(const std::filesystem::path& target, std::string_view bytes, std::string& error) noexcept;

}  // namespace vellora::platform
