#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace vellora {

// Number of argument bytes after "ESC c" (the ESC commands the system sends or
// that printers commonly receive); -1 when unknown.
int esc_argument_count(unsigned char c);

// The same after "GS c"; next is the byte after c, when there is one (GS V
// takes one more byte with the feed-and-cut functions 65 and 66).
int gs_argument_count(unsigned char c, unsigned char next, bool has_next);

// The 2D symbol and barcode commands, whose length is in their data: GS ( k
// pL pH and pL + 256 pH bytes; GS k m with a NUL-terminated text (m 0 to 6)
// or a count n and n bytes (m 65 to 79).
struct SymbolCommand {
    std::size_t length;  // bytes from the GS, or to the end of the job when cut short
    bool complete;
};
// Nothing when job[i] does not start one of them.
std::optional<SymbolCommand> symbol_command(std::string_view job, std::size_t i);

}  // namespace vellora
