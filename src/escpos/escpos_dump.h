#pragma once

#include <string>
#include <string_view>

namespace vellora {

// A printer job in readable form, for developers and golden files, read
// through the command reader: commands in brackets with their parameters
// ("[ESC a 1]", "[GS V 65 0]", "[ESC D 8 16]"), QR code functions and
// barcodes with their data ("[GS k EAN13 "..."]"), images by their size and an
// FNV-1a digest of their data ("[GS v 0 m=0 104x50 points, 650 octets,
// empreinte 89abcdef]", "[ESC * m=33 100x24 points, ...]"), other data blocks
// by their size and digest ("[GS 8 L 11 octets, empreinte ...]"), a command cut
// short by the job's end marked "<tronqué>"; text decoded from code page 858 to
// UTF-8 (a literal "[" doubled), "[LF]" followed by a real line break, "[CR]",
// other control bytes as "[0x07]".
std::string escpos_dump(std::string_view job);

}  // namespace vellora
