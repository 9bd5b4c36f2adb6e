#include "escpos/escpos_dump.h"

#include <gtest/gtest.h>

namespace vellora {
namespace {

// A literal's bytes, NUL bytes included.
template <std::size_t N>
std::string bytes(const char (&literal)[N]) {
    return std::string(literal, N - 1);
}

TEST(EscposDump, NamesCommandsAndDecodesText) {
    const std::pair<std::string, std::string> cases[] = {
        {std::string("\x1b\x40\x1b\x74\x0e\x1b\x64\x01", 8), "[ESC @][ESC t 14][ESC d 1]"},
        {std::string("\x1b\x61\x01\x1b\x45\x01\x1b\x21\x10", 9), "[ESC a 1][ESC E 1][ESC ! 16]"},
        {std::string("\x1d\x56\x41\x00\x1d\x56\x42\x00\x1d\x56\x01", 11), "[GS V 65 0][GS V 66 0][GS V 1]"},
        // Code page 858: 82 is é, 85 à, 87 ç, D5 the euro sign.
        {"Caf\x82 \x85 \x87"
         "a \xd5",
         "Café à ça €"},
        {"a\r\nb\n", "a[CR][LF]\nb[LF]\n"},
        {"[x]\t\x07\x1c", "[[x][HT][0x07][FS <tronqué>]"},
        {"\x1bZ", "[ESC Z]"},
        {"\x1b\x74", "[ESC t <tronqué>]"},
        {"\x1b", "[ESC <tronqué>]"},
        // Real-time status requests; DLE with anything else stays a plain control byte.
        {std::string("\x10\x04\x01\x10\x04\x04", 6), "[DLE EOT 1][DLE EOT 4]"},
        {std::string("\x10\x04\x05\x10\x04", 5), "[0x10][0x04][0x05][0x10][0x04]"},
        // QR code functions, barcodes and their settings, the drawer pulse.
        {bytes("\x1d(k\x04\x00"
               "1A2\x00"
               "\x1d(k\x03\x00"
               "1C\x06"
               "\x1d(k\x03\x00"
               "1E1"),
         "[GS ( k QR modèle 2][GS ( k QR taille 6][GS ( k QR correction M]"},
        {bytes("\x1d(k\x06\x00"
               "1P0A\x22\xff"
               "\x1d(k\x03\x00"
               "1Q0"),
         "[GS ( k QR données \"A\\x22\\xFF\"][GS ( k QR impression]"},
        {bytes("\x1dh\x50\x1dw\x03\x1dH\x02\x1dkI\x04{BAB\x1dkC\x0d"
               "5901234123457"),
         "[GS h 80][GS w 3][GS H 2][GS k CODE128 \"{BAB\"][GS k EAN13 \"5901234123457\"]"},
        {bytes("\x1dk\x04"
               "ABC\x00"
               "x"),
         "[GS k CODE39 \"ABC\"]x"},
        {bytes("\x1b\x70\x00\x32\xfa"), "[ESC p 0 50 250]"},
        {bytes("\x1d(k\x09\x00"
               "1P0AB"),
         "[GS ( k QR données \"AB\" <tronqué>]"},
        {bytes("\x1dk\x04"
               "AB"),
         "[GS k CODE39 \"AB\" <tronqué>]"},
        // Tab stops, FS commands, and data blocks by their size and digest.
        {bytes("\x1b"
               "D\x08\x10\x00"
               "\x1b"
               "D\x08"),
         "[ESC D 8 16][ESC D 8 <tronqué>]"},
        {"\x1c.\x1c&", "[FS .][FS &]"},
        {bytes("\x1d(E\x03\x00\x01\x02\x03"), "[GS ( E 3 octets, empreinte 56cf37ab]"},
        {bytes("\x1d*\x01\x01"
               "ABCDEFGH"),
         "[GS * 1 1, 8 octets, empreinte 953d7b8d]"},
    };
    for (const auto& [job, expected] : cases) EXPECT_EQ(escpos_dump(job), expected);
}

TEST(EscposDump, ShowsRasterImagesBySizeAndDigest) {
    const std::string header("\x1d\x76\x30\x00\x02\x00\x03\x00", 8);
    const std::string a = escpos_dump(header + std::string(6, '\xff') + "ok");
    const std::string b = escpos_dump(header + std::string(5, '\xff') + "\x7f" + "ok");
    EXPECT_EQ(a.rfind("[GS v 0 m=0 16x3 points, 6 octets, empreinte ", 0), 0u) << a;
    EXPECT_TRUE(a.ends_with("]ok")) << a;
    EXPECT_NE(a, b);  // the digest sees the raster data
    EXPECT_NE(escpos_dump(header + "\xff").find("<tronqué>"), std::string::npos);
}

}  // namespace
}  // namespace vellora
