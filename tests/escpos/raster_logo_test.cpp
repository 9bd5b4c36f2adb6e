#include "escpos/raster_logo.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/base64.h"
#include "byte_hex.h"
#include "escpos/logo_budget.h"
#include "png_fixture.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "utils/log.h"
#include "utils/paths.h"

namespace vellora {
namespace {

using testing::base64_encode;
using testing::hex;
using testing::LogCapture;
using testing::make_png;

const testing::PixelFunction BLACK_RGB = [](int, int) { return std::vector<std::uint8_t>{0, 0, 0}; };

// The pieces of a converted logo, checked for the fixed framing.
struct Raster {
    std::string align;
    std::string header;
    int row_bytes = 0;
    int height = 0;
    std::string data;
};

Raster split(const Bytes& bytes) {
    Raster r;
    EXPECT_GE(bytes.size(), 15u);
    if (bytes.size() < 15) return r;
    r.align = bytes.substr(0, 3);
    r.header = bytes.substr(3, 8);
    EXPECT_EQ(hex(r.header.substr(0, 4)), "1D 76 30 00");
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    r.row_bytes = byte(7) | (byte(8) << 8);
    r.height = byte(9) | (byte(10) << 8);
    r.data = bytes.substr(11, bytes.size() - 11 - 4);
    EXPECT_EQ(r.data.size(), static_cast<std::size_t>(r.row_bytes) * r.height);
    EXPECT_EQ(hex(bytes.substr(bytes.size() - 4)), "1B 61 00 0A");
    return r;
}

std::optional<Bytes> convert_png(const std::string& png, int max_width = 384, std::string_view align = "center") {
    const std::string text = base64_encode(png);
    return image_to_escpos(std::string_view(text), max_width, align);
}

double dot_share(const std::string& data) {
    std::size_t dots = 0;
    for (unsigned char b : data)
        for (int i = 0; i < 8; ++i) dots += (b >> i) & 1;
    return static_cast<double>(dots) / (data.size() * 8.0);
}

TEST(RasterLogo, SizesPaddingAndScaling) {
    struct Case {
        int width, height, max_width;
        const char* header;
        std::size_t data_size;
        const char* last_byte_of_row;  // a black picture: full bytes, then the padded one
        const char* log;
    };
    const Case cases[] = {
        {100, 50, 384, "1D 76 30 00 0D 00 32 00", 650, "F0", "Logo converti: 104x50px, 650 bytes raster"},
        {1000, 500, 384, "1D 76 30 00 30 00 C0 00", 9216, "FF", "Logo converti: 384x192px, 9216 bytes raster"},
        {10, 3, 384, "1D 76 30 00 02 00 03 00", 6, "C0", "Logo converti: 16x3px, 6 bytes raster"},
        {600, 2, 300, "1D 76 30 00 26 00 01 00", 38, "F0", "Logo converti: 304x1px, 38 bytes raster"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        LogCapture log;
        const auto bytes = convert_png(make_png(c.width, c.height, 3, BLACK_RGB), c.max_width);
        ASSERT_TRUE(bytes);
        const Raster r = split(*bytes);
        EXPECT_EQ(hex(r.header), c.header);
        EXPECT_EQ(r.data.size(), c.data_size);
        for (int y = 0; y < r.height; ++y) {
            const std::string row = r.data.substr(static_cast<std::size_t>(y) * r.row_bytes, r.row_bytes);
            EXPECT_EQ(row.substr(0, row.size() - 1), std::string(row.size() - 1, '\xFF'));
            EXPECT_EQ(hex(row.substr(row.size() - 1)), c.last_byte_of_row);
        }
        EXPECT_TRUE(log.has("INFO", c.log));
    }
}

TEST(RasterLogo, TransparentPartsPrintNothingOverWhite) {
    // Left half transparent (its colour black, which must not show), right half opaque black.
    const auto half = [](int x, int) {
        return std::vector<std::uint8_t>{0, 0, 0, static_cast<std::uint8_t>(x < 8 ? 0 : 255)};
    };
    auto bytes = convert_png(make_png(16, 4, 4, half));
    ASSERT_TRUE(bytes);
    EXPECT_EQ(hex(split(*bytes).data), "00 FF 00 FF 00 FF 00 FF");

    const auto gray_alpha = [](int x, int) {
        return std::vector<std::uint8_t>{0, static_cast<std::uint8_t>(x < 8 ? 255 : 0)};
    };
    bytes = convert_png(make_png(16, 2, 2, gray_alpha));
    ASSERT_TRUE(bytes);
    EXPECT_EQ(hex(split(*bytes).data), "FF 00 FF 00");

    const auto clear = [](int, int) { return std::vector<std::uint8_t>{0, 0, 0, 0}; };
    bytes = convert_png(make_png(40, 20, 4, clear));
    ASSERT_TRUE(bytes);
    EXPECT_EQ(split(*bytes).data, std::string(100, '\0'));
}

TEST(RasterLogo, ColourKeyTransparencyIsIgnored) {
    // An RGB PNG whose tRNS chunk makes black transparent: only true alpha and
    // palette transparency count, so the black still prints.
    std::string png = make_png(8, 2, 3, BLACK_RGB);
    const std::string trns(
        "\x00\x00\x00\x06tRNS\x00\x00\x00\x00\x00\x00"
        "\xde\xad\xbe\xef",
        18);  // CRC unchecked
    png.insert(png.find("IDAT") - 4, trns);
    const auto bytes = convert_png(png);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(hex(split(*bytes).data), "FF FF");
}

TEST(RasterLogo, GrayLevelsFollowLumaAndDiffuseTheError) {
    // Luma 299/587/114: green 150, red 76, blue 29. After inversion, the share
    // of dots follows the darkness; thresholding alone would give 0 or 100 %.
    struct Case {
        std::vector<std::uint8_t> rgb;
        double share;
    };
    const Case cases[] = {
        {{0, 255, 0}, (255 - 150) / 255.0},
        {{255, 0, 0}, (255 - 76) / 255.0},
        {{0, 0, 255}, (255 - 29) / 255.0},
        {{128, 128, 128}, 127 / 255.0},
    };
    for (const Case& c : cases) {
        const auto bytes = convert_png(make_png(128, 128, 3, [&](int, int) { return c.rgb; }));
        ASSERT_TRUE(bytes);
        EXPECT_NEAR(dot_share(split(*bytes).data), c.share, 0.01) << int(c.rgb[0]) << "," << int(c.rgb[1]);
    }
}

TEST(RasterLogo, DownscaleSamplesDotsWithoutSmoothing) {
    // Stripes two dots wide, halved: every other column is kept whole.
    const auto stripes = [](int x, int) {
        const std::uint8_t v = (x / 2) % 2 == 0 ? 0 : 255;
        return std::vector<std::uint8_t>{v};
    };
    const auto bytes = convert_png(make_png(768, 6, 1, stripes), 384);
    ASSERT_TRUE(bytes);
    const Raster r = split(*bytes);
    EXPECT_EQ(r.row_bytes, 48);
    EXPECT_EQ(r.height, 3);
    EXPECT_EQ(r.data, std::string(144, '\xAA'));
}

TEST(RasterLogo, AlignmentOpensTheResult) {
    const std::string png = make_png(8, 1, 3, BLACK_RGB);
    const std::pair<const char*, const char*> cases[] = {
        {"center", "1B 61 01"}, {"right", "1B 61 02"}, {"left", "1B 61 00"}, {"Right", "1B 61 00"}, {"", "1B 61 00"}};
    for (const auto& [align, expected] : cases) {
        const auto bytes = convert_png(png, 384, align);
        ASSERT_TRUE(bytes) << align;
        EXPECT_EQ(hex(split(*bytes).align), expected) << align;
    }
}

TEST(RasterLogo, EverySourceFormGivesTheSameBytes) {
    testing::TempDir dir;
    const std::string png = make_png(30, 7, 4, [](int x, int y) {
        return std::vector<std::uint8_t>{static_cast<std::uint8_t>(x * 8), static_cast<std::uint8_t>(y * 30), 90,
                                         static_cast<std::uint8_t>(x * 8 + 10)};
    });
    const std::string text = base64_encode(png);
    const std::filesystem::path file = dir.path() / "logo é.png";
    testing::write_file(file, png);

    const auto reference = image_to_escpos(std::string_view(text));
    ASSERT_TRUE(reference);
    const std::string wrapped = text.substr(0, 40) + "\n" + text.substr(40);  // line breaks are skipped
    const std::string data_url = "data:image/png;base64," + text;
    const std::string path = path_to_utf8(file);
    EXPECT_EQ(image_to_escpos(std::string_view(wrapped)), reference);
    EXPECT_EQ(image_to_escpos(std::string_view(data_url)), reference);
    EXPECT_EQ(image_to_escpos(std::string_view(path)), reference);
    EXPECT_EQ(image_to_escpos(ImageBytes{png}), reference);
    EXPECT_EQ(image_to_escpos(ImageBytes{text}), reference);
}

TEST(RasterLogo, RefusalsAreLoggedAndGiveNothing) {
    const std::string html = base64_encode("<!DOCTYPE html><html><body>x</body></html>");
    const std::string not_an_image = base64_encode("just some text, no picture");
    const std::string flat = base64_encode(make_png(385, 1, 3, BLACK_RGB));
    struct Case {
        ImageSource source;
        const char* message;  // the whole message, or its start when it ends with ':'
    };
    const Case cases[] = {
        {std::string_view("data:image/png;base64"), "Format data URL invalide (pas de virgule)"},
        {std::string_view(html),
         "Le champ 'image' contient du HTML au lieu d'une image. Verifiez que le client envoie uniquement la partie "
         "base64 (sans le prefixe 'data:image/...;base64,')"},
        {std::monostate{}, "image_source invalide"},
        {std::string_view(not_an_image), "Erreur conversion image ESC/POS:"},
        {std::string_view("/no/such/logo.png"), "Erreur conversion image ESC/POS:"},
        {ImageBytes{"not an image at all"}, "Erreur conversion image ESC/POS:"},
        // 385 x 1 scaled to 384 wide has a height of 0.
        {std::string_view(flat), "Erreur conversion image ESC/POS:"},
    };
    logger();  // the settings module's own first line is not part of this
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        LogCapture log;
        EXPECT_FALSE(image_to_escpos(c.source));
        const auto lines = log.lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].rfind(std::string("ERROR - ") + c.message, 0), 0u) << lines[0];
    }
}

TEST(RasterLogo, HtmlIsNotRetriedAsAFilePath) {
    // A file named like the Base64 text holds a good picture; the HTML refusal
    // must come first.
    testing::TempDir dir;
    const std::string text = base64_encode("<html>");
    testing::write_file(dir.path() / text, make_png(8, 1, 3, BLACK_RGB));
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    const bool as_file = image_to_escpos(std::string_view("./" + text)).has_value();
    const bool as_html = image_to_escpos(std::string_view(text)).has_value();
    std::filesystem::current_path(previous);
    EXPECT_TRUE(as_file);
    EXPECT_FALSE(as_html);
}

TEST(RasterLogo, HeightBeyondTwoBytesIsRefused) {
    LogCapture log;
    EXPECT_FALSE(convert_png(make_png(1, 65536, 1, [](int, int) { return std::vector<std::uint8_t>{0}; })));
    EXPECT_EQ(log.count_containing("Erreur conversion image ESC/POS: hauteur de 65536 points"), 1);
    EXPECT_TRUE(convert_png(make_png(1, 65535, 1, [](int, int) { return std::vector<std::uint8_t>{0}; })));
}

// A PNG whose header announces a size and whose pixel data is garbage: only
// a refusal taken from the header can name the size; decoding would fail on
// the data first.
std::string header_only_png(std::uint32_t width, std::uint32_t height, std::uint32_t idat_length = 8,
                            char bit_depth = 8) {
    const auto be32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    std::string png = "\x89PNG\r\n\x1a\n";
    png += be32(13) + "IHDR" + be32(width) + be32(height) + bit_depth + std::string("\x00\x00\x00\x00", 4) + be32(0);
    png += be32(idat_length) + "IDAT" + "garbage!" + be32(0);
    png += be32(0) + "IEND" + be32(0);
    return png;
}

TEST(RasterLogo, UnprintableSizesAreRefusedFromTheHeader) {
    struct Case {
        std::uint32_t width, height;
        int max_width;
        const char* message;
    };
    const Case cases[] = {
        {2, 70000, 384, "Erreur conversion image ESC/POS: hauteur de 70000 points"},
        {385, 1, 384, "Erreur conversion image ESC/POS: hauteur nulle après mise à l'échelle de 385x1"},
        {101, 66200, 100, "Erreur conversion image ESC/POS: hauteur de 65544 points"},  // after scaling
        {2896, 2897, 384, "Erreur conversion image ESC/POS: image trop grande (2896x2897 pixels)"},
        {600000, 2, 1000000, "Erreur conversion image ESC/POS: largeur de 600000 points"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        LogCapture log;
        EXPECT_FALSE(convert_png(header_only_png(c.width, c.height), c.max_width));
        EXPECT_EQ(log.count_containing(c.message), 1);
    }
}

TEST(RasterLogo, NetworkAndDevicePathsAreNeverOpened) {
    // The file exists, so only the path check can refuse it: \\?\ on Windows
    // and a leading "//" on Linux both still reach it.
    testing::TempDir dir;
    const std::filesystem::path file = dir.path() / "logo.png";
    testing::write_file(file, make_png(8, 1, 3, BLACK_RGB));
    const std::string local = path_to_utf8(file);
    ASSERT_TRUE(image_to_escpos(std::string_view(local)));
#ifdef _WIN32
    const std::string same_file = R"(\\?\)" + local;
#else
    const std::string same_file = "/" + local;
#endif
    for (const std::string& path : {same_file, std::string(R"(\\host\share\logo.png)")}) {
        LogCapture log;
        EXPECT_FALSE(image_to_escpos(std::string_view(path))) << path;
        EXPECT_EQ(log.count_containing("Erreur conversion image ESC/POS: chemin réseau ou de périphérique refusé"), 1)
            << path;
    }
}

TEST(RasterLogo, ChunkLengthsBeyondThePictureAreNotAllocated) {
    // A 100-byte PNG whose data chunk announces 1.8 GB: the decoder would
    // reserve that much before finding the data missing ("outofdata").
    LogCapture log;
    EXPECT_FALSE(image_to_escpos(ImageBytes{header_only_png(8, 8, 0x6C000000)}));
    EXPECT_EQ(log.count_containing("Erreur conversion image ESC/POS: les octets ne sont pas une image reconnue "
                                   "(mémoire insuffisante)"),
              1);
}

TEST(RasterLogo, SixteenBitPicturesCountDoubleAgainstThePixelBound) {
    // 2048 x 2049 passes the bound at 8 bits (then fails on its garbage
    // data); at 16 bits its buffers are twice as large and it is refused.
    LogCapture log;
    EXPECT_FALSE(image_to_escpos(ImageBytes{header_only_png(2048, 2049, 8, 16)}));
    EXPECT_EQ(log.count_containing("Erreur conversion image ESC/POS: image trop grande (2048x2049 pixels en 16 bits)"),
              1);
    EXPECT_FALSE(image_to_escpos(ImageBytes{header_only_png(2048, 2049, 8, 8)}));
    EXPECT_EQ(log.count_containing("image trop grande"), 1);
}

// A baseline JPEG whose single scan is repeated until it has `scans`, with
// its frame marker replaced by `frame` (0xC0 baseline, 0xC2 progressive).
std::string jpeg_with_scans(int scans, unsigned char frame) {
    std::string jpeg = testing::make_jpeg(16, 16, 3, [](int x, int) {
        return std::vector<std::uint8_t>{static_cast<std::uint8_t>(x * 16), 0, 0};
    });
    const std::size_t sos = jpeg.find("\xFF\xDA");
    const std::size_t sof = jpeg.find("\xFF\xC0");
    EXPECT_NE(sos, std::string::npos);
    EXPECT_NE(sof, std::string::npos);
    jpeg[sof + 1] = static_cast<char>(frame);
    const std::string scan = jpeg.substr(sos, jpeg.size() - 2 - sos);
    jpeg.resize(jpeg.size() - 2);
    for (int i = 1; i < scans; ++i) jpeg += scan;
    return jpeg + "\xFF\xD9";
}

TEST(RasterLogo, JpegsWithMoreScansThanARealPictureAreRefusedBeforeDecoding) {
    struct Case {
        int scans;
        unsigned char frame;
        const char* refusal;  // null: converted
    };
    const Case cases[] = {
        {1, 0xC0, nullptr},
        {3, 0xC0, nullptr},  // one per component
        {4, 0xC0, "JPEG de 4 passes (3 au plus)"},
        {1000, 0xC0, "JPEG de 1000 passes (3 au plus)"},
        {33, 0xC2, "JPEG de 33 passes (32 au plus)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scans);
        LogCapture log;
        const auto bytes = image_to_escpos(ImageBytes{jpeg_with_scans(c.scans, c.frame)});
        EXPECT_EQ(bytes.has_value(), c.refusal == nullptr);
        if (c.refusal) {
            EXPECT_EQ(log.count_containing(std::string("Erreur conversion image ESC/POS: ") + c.refusal), 1);
        }
    }
    // Fill bytes before the start marker: the decoder takes such a picture,
    // so its scans are counted all the same.
    LogCapture log;
    EXPECT_TRUE(image_to_escpos(ImageBytes{"\xFF\xFF" + jpeg_with_scans(1, 0xC0)}));
    EXPECT_FALSE(image_to_escpos(ImageBytes{"\xFF\xFF" + jpeg_with_scans(1000, 0xC0)}));
    EXPECT_EQ(log.count_containing("Erreur conversion image ESC/POS: JPEG de 1000 passes (3 au plus)"), 1);
}

// The decoder does not clear its tables: one never given is memory it never wrote.
TEST(RasterLogo, JpegsDecodedWithTablesNeverGivenAreRefused) {
    const std::string jpeg = jpeg_with_scans(1, 0xC0);
    // The scan's first component asks for DC table 2 and AC table 2, which no segment gives.
    std::string other_tables = jpeg;
    const std::size_t sos = jpeg.find("\xFF\xDA");
    ASSERT_NE(sos, std::string::npos);
    other_tables[sos + 6] = '\x22';
    const auto without = [&jpeg](const char* marker) {
        std::string cut = jpeg;
        for (std::size_t at; (at = cut.find(marker)) != std::string::npos;)
            cut.erase(at, 2 + (static_cast<unsigned char>(cut[at + 2]) << 8 | static_cast<unsigned char>(cut[at + 3])));
        return cut;
    };
    LogCapture log;
    EXPECT_TRUE(image_to_escpos(ImageBytes{jpeg}));
    EXPECT_FALSE(image_to_escpos(ImageBytes{other_tables}));
    EXPECT_FALSE(image_to_escpos(ImageBytes{without("\xFF\xC4")}));
    EXPECT_FALSE(image_to_escpos(ImageBytes{without("\xFF\xDB")}));
    EXPECT_EQ(log.count_containing("Erreur conversion image ESC/POS: JPEG illisible (table de Huffman manquante)"), 2);
    EXPECT_EQ(log.count_containing("JPEG illisible (table de quantification manquante)"), 1);
}

TEST(RasterLogo, OneRequestsLogosShareADecodingAllowance) {
    const std::string logo = make_png(30, 30, 3, BLACK_RGB);  // 900 pixels
    {
        LogoBudgetScope budget(1000);
        LogCapture log;
        EXPECT_TRUE(image_to_escpos(ImageBytes{logo}));
        EXPECT_FALSE(image_to_escpos(ImageBytes{logo}));
        EXPECT_EQ(log.count_containing("Erreur conversion image ESC/POS: la requête a épuisé ce que ses logos"), 1);
    }
    {
        LogoBudgetScope budget(REQUEST_LOGO_UNITS, [] { return true; });
        LogCapture log;
        EXPECT_FALSE(image_to_escpos(ImageBytes{logo}));
        EXPECT_EQ(log.count_containing("Erreur conversion image ESC/POS: le client s'est déconnecté"), 1);
    }
    EXPECT_TRUE(image_to_escpos(ImageBytes{logo}));  // no scope, no allowance
}

TEST(RasterLogo, EmbeddedOnlyNeverOpensAFile) {
    testing::TempDir dir;
    const std::filesystem::path file = dir.path() / "logo.png";
    testing::write_file(file, make_png(8, 1, 3, BLACK_RGB));
    const std::string path = path_to_utf8(file);
    ASSERT_TRUE(image_to_escpos(std::string_view(path)));
    const EmbeddedLogosOnly no_files;
    EXPECT_FALSE(image_to_escpos(std::string_view(path)));
    EXPECT_TRUE(convert_png(make_png(8, 1, 3, BLACK_RGB)));
}

TEST(Base64, DecodesStandardAlphabetSkippingOtherCharacters) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"", std::string()},
        {"TWFu", std::string("Man")},
        {"TWE=", std::string("Ma")},
        {"TQ==", std::string("M")},
        {"T W\r\nF u", std::string("Man")},
        {"TQ==ignored", std::string("M")},
        {"TWFuTQ", std::nullopt},  // an incomplete group
        {"TQ=", std::nullopt},     // padding short of a group
        {"TWFuT", std::nullopt},
        {"-_-_", std::string()},  // the URL-safe characters are outside the alphabet
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(decode_base64(text), expected) << text;
}

}  // namespace
}  // namespace vellora
