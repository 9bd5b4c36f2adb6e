#pragma once

#include <string>
#include <string_view>

namespace vellora {

// A printer job in readable form, for developers and golden files:
// commands in brackets ("[ESC a 1]", "[GS V 65 0]"), text decoded from code
// page 858 to UTF-8 (a literal "[" doubled), "[LF]" followed by a real line
// break, "[CR]", other control bytes as "[0x1C]", and raster images as
// "[GS v 0 m=0 104x50 points, 650 octets, empreinte 89abcdef]" (an FNV-1a
// digest of the raster data).
std::string escpos_dump(std::string_view job);

}  // namespace vellora
