#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace vellora::installer {

// The payload rides at the end of Vellora_Setup.exe (tools/pack_payload.py
// appends it), so the customer gets one file:
//
//   program | file bytes ... | index | u32 count | u64 index offset
//           | u64 payload offset | SHA-256 | "VLRPAY02"
//
// The index holds, per file, u32 name length, the UTF-8 name, u64 offset and
// u64 size; integers are little-endian, offsets count from the file's start.
// The SHA-256 (32 raw bytes) covers everything from the payload offset up to
// and with the count: every file's bytes and the index.
inline constexpr char PAYLOAD_MAGIC[] = "VLRPAY02";

class PayloadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct PayloadEntry {
    std::string name;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

// Checks the payload carried by archive before anything is written: the
// trailer, the digest, and that every entry is a plain name lying inside the
// payload. Throws PayloadError, in French, for a file that carries none (a
// truncated download loses its trailer) and for any damage.
std::vector<PayloadEntry> verify_payload(const std::filesystem::path& archive);

// verify_payload, then every file written into folder; gives their names.
std::vector<std::string> extract_payload(const std::filesystem::path& archive, const std::filesystem::path& folder);

}  // namespace vellora::installer
