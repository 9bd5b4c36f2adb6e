#pragma once

namespace vellora {

// Number of argument bytes after "ESC c" (the ESC commands the system sends or
// that printers commonly receive); -1 when unknown.
int esc_argument_count(unsigned char c);

// The same after "GS c"; next is the byte after c, when there is one (GS V
// takes one more byte with the feed-and-cut functions 65 and 66).
int gs_argument_count(unsigned char c, unsigned char next, bool has_next);

}  // namespace vellora
