#pragma once

#include <string>
#include <string_view>

#include "base/json.h"
#include "escpos/escpos_dump.h"
#include "receipt/encode_text.h"

namespace vellora::testing {

inline constexpr std::string_view JOB_OPENING = "[ESC @][ESC t 14][ESC d 1][ESC t 14]";
inline constexpr std::string_view JOB_CLOSING = "[LF]\n[LF]\n[LF]\n[ESC d 5][GS V 65 0][GS V 66 0]";

inline std::string dump(std::string_view bytes) { return escpos_dump(bytes); }

// The readable job between the opening (init and code page "ascii") and the
// final feed and cut; the frame itself must be there.
std::string job_content(std::string_view job);

inline const EncodeText& ascii_text() {
    static const EncodeText encoder("ascii", "");
    return encoder;
}

// Sets one setting for the life of the object, then puts the old value (or its absence) back.
class SettingOverride {
public:
    SettingOverride(const std::string& key, Json value);
    ~SettingOverride();
    SettingOverride(const SettingOverride&) = delete;
    SettingOverride& operator=(const SettingOverride&) = delete;

private:
    std::string key_;
    bool had_ = false;
    Json old_;
};

}  // namespace vellora::testing
