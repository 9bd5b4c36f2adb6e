#include "printer/escpos_arguments.h"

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
        // 1D 56 41 00 has two arguments, 1D 56 00 one.
        case 'V': return has_next && (next == 65 || next == 66) ? 2 : 1;
        case 'a': case '!': case 'B': case 'h': case 'w': case 'H': case 'f': case 'r': return 1;
        case 'I': case 'b': case 'E': case '/': return 1;
        case 'L': case 'W': case 'P': return 2;
        default: return -1;
    }
}

}  // namespace vellora
