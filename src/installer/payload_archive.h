#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace vellora::installer {

// The payload rides at the end of Vellora_Setup.exe (tools/pack_payload.py
// appends it), so the customer gets one file:
//
//   program | file bytes ... | index | u32 count | u64 index offset | "VLRPAY01"
//
// The index holds, per file, u32 name length, the UTF-8 name, u64 offset and
// u64 size; integers are little-endian, offsets count from the file's start.
inline constexpr char PAYLOAD_MAGIC[] = "VLRPAY01";

class PayloadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes every file of the payload carried by archive into folder and gives
// their names. A file without a payload gives an empty list; a damaged one
// throws PayloadError.
std::vector<std::string> extract_payload(const std::filesystem::path& archive, const std::filesystem::path& folder);

}  // namespace vellora::installer
