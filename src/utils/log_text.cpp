#include "utils/log_text.h"

#include "base/utf8.h"

namespace vellora {

namespace {

void append_escaped(std::string& out, unsigned char c) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
}

}  // namespace

std::string log_text(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    std::size_t pos = 0;
    while (pos < value.size()) {
        const auto c = static_cast<unsigned char>(value[pos]);
        if (c >= 0x80) {
            // A well-formed sequence is kept; a byte that starts none is
            // escaped, so the log file stays valid UTF-8 for whoever reads it.
            const std::size_t start = pos;
            if (next_code_point(value, pos) == REPLACEMENT_CHARACTER && pos - start == 1) {
                append_escaped(out, c);
            } else {
                out.append(value.substr(start, pos - start));
            }
            continue;
        }
        ++pos;
        switch (c) {
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    append_escaped(out, c);
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out;
}

}  // namespace vellora
