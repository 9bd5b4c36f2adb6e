#include "escpos/escpos_arguments.h"

namespace vellora {

int esc_argument_count(unsigned char c) {
    switch (c) {
        case '@': case '2': return 0;
        case 't': case 'd': case 'E': case '!': case 'a': case '-': case 'G': case 'M':
        case 'J': case '3': case 'R': case 'r': case 'V': case '{': return 1;
        case ' ': case 'U': case '=': case 'T': case 'e': case 'u': case 'v': case '%': return 1;
        case '$': case '\\': case 'c': return 2;
        case 'p': return 3;
        default: return -1;
    }
}

int gs_argument_count(unsigned char c, unsigned char next, bool has_next) {
    switch (c) {
        case 'V': return has_next && (next == 65 || next == 66) ? 2 : 1;
        case 'a': case '!': case 'B': case 'h': case 'w': case 'H': case 'f': case 'r': return 1;
        case 'I': case 'b': case 'E': case '/': return 1;
        case 'L': case 'W': case 'P': return 2;
        default: return -1;
    }
}

std::optional<SymbolCommand> symbol_command(std::string_view job, std::size_t i) {
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(job[k]); };
    if (i + 1 >= job.size() || at(i) != 0x1D) return std::nullopt;
    const std::size_t rest = job.size() - i;
    const auto span = [rest](std::size_t length) {
        return length <= rest ? SymbolCommand{length, true} : SymbolCommand{rest, false};
    };
    if (at(i + 1) == '(') {
        if (i + 2 < job.size() && at(i + 2) != 'k') return std::nullopt;
        if (i + 4 >= job.size()) return SymbolCommand{rest, false};
        return span(5 + (at(i + 3) | (static_cast<std::size_t>(at(i + 4)) << 8)));
    }
    if (at(i + 1) != 'k') return std::nullopt;
    if (i + 2 >= job.size()) return SymbolCommand{rest, false};
    const unsigned char m = at(i + 2);
    if (m <= 6) {
        const std::size_t end = job.find('\0', i + 3);
        return end == std::string_view::npos ? SymbolCommand{rest, false} : SymbolCommand{end + 1 - i, true};
    }
    if (m >= 65 && m <= 79) {
        if (i + 3 >= job.size()) return SymbolCommand{rest, false};
        return span(4 + at(i + 3));
    }
    return SymbolCommand{3, true};  // an unknown system: GS k m alone
}

}  // namespace vellora
