#include "escpos/raster_logo.h"

#include "base/base64.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "escpos/image_buffer_cache.h"
#include "escpos/jpeg_inspection.h"
#include "escpos/logo_budget.h"
#include "utils/log.h"
#include "utils/paths.h"

// The decoder itself is compiled in stb_image_impl.cpp.
#include <stb_image.h>

namespace vellora {

namespace {

// Decoding bombs (a tiny file announcing a huge picture) are refused before
// their pixels are allocated: 8 M pixel units (a 16-bit pixel counts twice)
// keep one decoding's buffers under about 100 MB, far above any logo.
// Files are read whole, up to MAX_LOGO_FILE_BYTES.
constexpr std::int64_t MAX_LOGO_UNITS = std::int64_t{1} << 23;
// A real progressive JPEG has about ten scans; each scan costs a pass over
// the whole picture, so a file of a thousand empty scans is refused.
constexpr int MAX_PROGRESSIVE_SCANS = 32;
constexpr std::uintmax_t MAX_LOGO_FILE_BYTES = 64u << 20;

// A failure whose text follows "Erreur conversion image ESC/POS: ".
struct ConversionError {
    std::string message;
};

// A failure already logged in its own words; the reason is for the failure log.
struct LoggedRefusal {
    std::string reason;
};

thread_local LogoFailureLog* t_failure_log = nullptr;

// One byte per pixel in the decoder's own buffer: first the inverted gray
// level, then (after dithering) 1 for a dot and 0 for none.
struct GrayImage {
    int width = 0;
    int height = 0;
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels{nullptr, stbi_image_free};
};

// The decoder's failure in French: its own texts are short English codes.
std::string decoder_reason(const char* fallback) {
    const std::string_view code = stbi_failure_reason() ? stbi_failure_reason() : "";
    if (code.empty()) return fallback;
    if (code == "unknown image type") return "format inconnu";
    if (code == "outofmem") return "mémoire insuffisante";
    return "données d'image corrompues";
}

std::string quoted_excerpt(std::string_view text) {
    if (text.size() > 60) return "'" + std::string(text.substr(0, 57)) + "...'";
    return "'" + std::string(text) + "'";
}

// Refuses a JPEG whose Huffman tables would make the decoder write past its
// code table; even reading its header builds them, so this comes first.
void check_jpeg_tables(const std::optional<JpegScans>& jpeg) {
    if (jpeg && jpeg->bad_huffman_table) throw ConversionError{"JPEG illisible (table de Huffman invalide)"};
    if (jpeg && jpeg->missing_huffman_table) throw ConversionError{"JPEG illisible (table de Huffman manquante)"};
    if (jpeg && jpeg->missing_quantization_table)
        throw ConversionError{"JPEG illisible (table de quantification manquante)"};
}

// Refuses a JPEG with more scans than a real picture has: a baseline one has
// one per component at most.
void check_jpeg_scans(const std::optional<JpegScans>& jpeg) {
    if (!jpeg) return;
    const int allowed = jpeg->progressive ? MAX_PROGRESSIVE_SCANS : std::max(jpeg->components, 1);
    if (jpeg->scans > allowed)
        throw ConversionError{"JPEG de " + std::to_string(jpeg->scans) + " passes (" + std::to_string(allowed) +
                              " au plus)"};
}

std::uint8_t luma(int r, int g, int b) { return static_cast<std::uint8_t>((299 * r + 587 * g + 114 * b + 500) / 1000); }

// Over opaque white, through the alpha channel.
int over_white(int c, int alpha) { return (c * alpha + 255 * (255 - alpha) + 127) / 255; }

struct RasterSize {
    std::int64_t width;   // dots, before padding to whole bytes
    std::int64_t height;  // dots
};

// The size the picture prints at: scaled down to max_width_px when wider.
// Throws when that size cannot be printed as one raster image.
RasterSize raster_size(std::int64_t source_width, std::int64_t source_height, int max_width_px) {
    // Some decoders accept a header of 0 x 0 pixels: there is nothing to print.
    if (source_width < 1 || source_height < 1)
        throw ConversionError{"image sans pixels (" + std::to_string(source_width) + "x" +
                              std::to_string(source_height) + ")"};
    std::int64_t width = source_width, height = source_height;
    if (width > max_width_px) {
        if (max_width_px < 1) throw ConversionError{"largeur maximale invalide: " + std::to_string(max_width_px)};
        width = max_width_px;
        height = source_height * width / source_width;
        if (height < 1)
            throw ConversionError{"hauteur nulle après mise à l'échelle de " + std::to_string(source_width) + "x" +
                                  std::to_string(source_height) + " à " + std::to_string(width) + " points"};
    }
    if (height > 0xFFFF)
        throw ConversionError{"hauteur de " + std::to_string(height) +
                              " points, au-delà des 65535 qu'une image raster peut porter"};
    if ((width + 7) / 8 > 0xFFFF)
        throw ConversionError{"largeur de " + std::to_string(width) +
                              " points, au-delà de ce qu'une image raster peut porter"};
    return {width, height};
}

// Decodes an image file's bytes to 8-bit grayscale, transparency composited
// over white. Nothing (and the decoder's reason) when the bytes are no image.
std::optional<GrayImage> decode_gray(std::string_view bytes, int max_width_px, std::string& reason) {
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT32_MAX)) {
        reason = "aucune donnée d'image";
        return std::nullopt;
    }
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int length = static_cast<int>(bytes.size());
    int width = 0, height = 0, channels = 0;
    const std::optional<JpegScans> jpeg = inspect_jpeg(bytes);
    check_jpeg_tables(jpeg);
    if (!stbi_info_from_memory(data, length, &width, &height, &channels)) {
        reason = decoder_reason("format inconnu");
        return std::nullopt;
    }
    const bool sixteen_bit = stbi_is_16_bit_from_memory(data, length) != 0;
    const std::int64_t units = static_cast<std::int64_t>(width) * height * (sixteen_bit ? 2 : 1);
    if (units > MAX_LOGO_UNITS)
        throw ConversionError{"image trop grande (" + std::to_string(width) + "x" + std::to_string(height) + " pixels" +
                              (sixteen_bit ? " en 16 bits" : "") + ")"};
    // The printed size is known from the header: a picture that cannot be
    // printed is refused before its pixels are decoded.
    (void)raster_size(width, height, max_width_px);
    check_jpeg_scans(jpeg);
    if (logo_budget::client_gone()) throw ConversionError{"le client s'est déconnecté"};
    if (!logo_budget::take(units))
        throw ConversionError{"la requête a épuisé ce que ses logos peuvent décoder (" +
                              std::to_string(REQUEST_LOGO_UNITS) + " pixels)"};
    // No block the decoder needs is larger than twice the picture at 4
    // channels of 16 bits, or twice the file: a length field that announces
    // more is a lie, refused as an allocation failure.
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    const image_buffers::ScopedBlockLimit limit(2 * (pixels * 8 + static_cast<std::size_t>(height) + bytes.size()) +
                                                (std::size_t{1} << 20));
    std::unique_ptr<stbi_uc, void (*)(void*)> decoded(
        stbi_load_from_memory(data, length, &width, &height, &channels, 0), stbi_image_free);
    if (!decoded) {
        reason = decoder_reason("décodage impossible");
        return std::nullopt;
    }

    // A gray or RGB PNG with a colour key (tRNS) decodes with an alpha channel,
    // but only true alpha and palette transparency count: the key is ignored.
    const bool color_key_only = bytes.size() > 25 && bytes.substr(0, 8) == "\x89PNG\r\n\x1a\n" &&
                                bytes.substr(12, 4) == "IHDR" && (bytes[25] == 0 || bytes[25] == 2);
    if (color_key_only && (channels == 2 || channels == 4)) {
        stbi_uc* q = decoded.get();
        for (std::size_t i = 0; i < pixels; ++i) q[channels * i + channels - 1] = 255;
    }

    // Each pixel's inverted gray level is written over the start of its own
    // bytes: index i never passes i * channels, so nothing unread is lost.
    GrayImage image;
    image.width = width;
    image.height = height;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    stbi_uc* p = decoded.get();
    switch (channels) {
        case 1:
            for (std::size_t i = 0; i < count; ++i) p[i] = static_cast<stbi_uc>(255 - p[i]);
            break;
        case 2:
            for (std::size_t i = 0; i < count; ++i)
                p[i] = static_cast<stbi_uc>(255 - over_white(p[2 * i], p[2 * i + 1]));
            break;
        case 3:
            for (std::size_t i = 0; i < count; ++i)
                p[i] = static_cast<stbi_uc>(255 - luma(p[3 * i], p[3 * i + 1], p[3 * i + 2]));
            break;
        case 4:
            for (std::size_t i = 0; i < count; ++i) {
                const stbi_uc* q = p + 4 * i;
                const int a = q[3];
                const int gray = a == 255 ? luma(q[0], q[1], q[2])
                                          : luma(over_white(q[0], a), over_white(q[1], a), over_white(q[2], a));
                p[i] = static_cast<stbi_uc>(255 - gray);
            }
            break;
        default: reason = "nombre de canaux inattendu"; return std::nullopt;
    }
    image.pixels = std::move(decoded);
    return image;
}

std::optional<std::string> read_image_file(std::string_view utf8_path) {
    if (utf8_path.empty() || utf8_path.find('\0') != std::string_view::npos) return std::nullopt;
    if (is_network_or_device_path(utf8_path))
        throw ConversionError{"chemin réseau ou de périphérique refusé: " + quoted_excerpt(utf8_path)};
    const std::filesystem::path path = path_from_utf8(utf8_path);
    std::error_code ec;
    // Only regular files: a device or a pipe would never end or never answer.
    if (!std::filesystem::is_regular_file(path, ec) || ec) return std::nullopt;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) return std::nullopt;
    if (size > MAX_LOGO_FILE_BYTES) throw ConversionError{"fichier image trop volumineux: " + std::string(utf8_path)};
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

bool looks_like_html(std::string_view bytes) {
    std::string head(bytes.substr(0, 9));
    for (char& c : head) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    for (std::string_view start : {"<!doctype", "<html", "<head", "<?xml"})
        if (std::string_view(head).starts_with(start)) return true;
    return false;
}

std::optional<GrayImage> decode_text_source(std::string_view text, int max_width_px) {
    if (text.starts_with("data:")) {
        const auto comma = text.find(',');
        if (comma == std::string_view::npos) {
            logger().error("Format data URL invalide (pas de virgule)");
            throw LoggedRefusal{"data URL sans virgule avant les données"};
        }
        text.remove_prefix(comma + 1);
    }
    std::string reason;
    const std::optional<Bytes> decoded = decode_base64(text);
    if (decoded) {
        if (looks_like_html(*decoded)) {
            logger().error(
                "Le champ 'image' contient du HTML au lieu d'une image. Verifiez que le client envoie uniquement "
                "la partie base64 (sans le prefixe 'data:image/...;base64,')");
            throw LoggedRefusal{"le champ 'image' contient du HTML au lieu d'une image"};
        }
        if (auto image = decode_gray(*decoded, max_width_px, reason)) return image;
    }
    // Where files are not allowed, a text that is no embedded picture is no file either.
    const std::optional<std::string> file =
        logo_budget::files_allowed() ? read_image_file(text) : std::optional<std::string>();
    if (!file) {
        if (decoded) throw ConversionError{"les données base64 ne sont pas une image reconnue (" + reason + ")"};
        if (!logo_budget::files_allowed())
            throw ConversionError{"base64 invalide, et un chemin de fichier n'est pas lu ici: " + quoted_excerpt(text)};
        throw ConversionError{"ni du base64 valide ni un fichier lisible: " + quoted_excerpt(text)};
    }
    std::string file_reason;
    if (auto image = decode_gray(*file, max_width_px, file_reason)) return image;
    throw ConversionError{"le fichier " + quoted_excerpt(text) + " n'est pas une image reconnue (" + file_reason + ")"};
}

std::optional<GrayImage> decode_byte_source(std::string_view bytes, int max_width_px) {
    std::string reason;
    if (const std::optional<Bytes> decoded = decode_base64(bytes))
        if (auto image = decode_gray(*decoded, max_width_px, reason)) return image;
    if (auto image = decode_gray(bytes, max_width_px, reason)) return image;
    throw ConversionError{"les octets ne sont pas une image reconnue (" + reason + ")"};
}

// Reduces the inverted gray levels to one bit per pixel, in place, by
// Floyd-Steinberg error diffusion; 1 is a dot.
void dither(GrayImage& image) {
    const int w = image.width;
    // Errors are kept in sixteenths, with one spare cell on each side.
    std::vector<int> current(static_cast<std::size_t>(w) + 2, 0), next(static_cast<std::size_t>(w) + 2, 0);
    for (int y = 0; y < image.height; ++y) {
        stbi_uc* row = image.pixels.get() + static_cast<std::size_t>(y) * w;
        std::fill(next.begin(), next.end(), 0);
        for (int x = 0; x < w; ++x) {
            const int value = std::clamp(row[x] + current[x + 1] / 16, 0, 255);
            const bool dot = value >= 128;
            row[x] = dot ? 1 : 0;
            const int error = value - (dot ? 255 : 0);
            current[x + 2] += error * 7;
            next[x] += error * 3;
            next[x + 1] += error * 5;
            next[x + 2] += error;
        }
        current.swap(next);
    }
}

}  // namespace

LogoFailureLog::LogoFailureLog() : previous_(t_failure_log) { t_failure_log = this; }
LogoFailureLog::~LogoFailureLog() { t_failure_log = previous_; }

const std::string* LogoFailureLog::reason_for(std::string_view source) const {
    const auto found = failures_.find(source.data());
    return found == failures_.end() ? nullptr : &found->second;
}

void note_logo_failure(const char* source, std::string reason) {
    if (t_failure_log && source) t_failure_log->failures_.emplace(source, std::move(reason));
}

std::optional<Bytes> image_to_escpos(const ImageSource& image_source, int max_width_px, std::string_view align) {
    const auto* text = std::get_if<std::string_view>(&image_source);
    const char* source = text ? text->data() : nullptr;
    try {
        std::optional<GrayImage> image;
        if (text) {
            image = decode_text_source(*text, max_width_px);
        } else if (const auto* bytes = std::get_if<ImageBytes>(&image_source)) {
            image = decode_byte_source(bytes->bytes, max_width_px);
        } else {
            logger().error("image_source invalide");
            return std::nullopt;
        }

        const std::int64_t source_width = image->width, source_height = image->height;
        const auto [width, height] = raster_size(source_width, source_height, max_width_px);
        dither(*image);

        const std::int64_t row_bytes = (width + 7) / 8;

        const std::size_t data_size = static_cast<std::size_t>(row_bytes * height);
        Bytes out;
        out.reserve(3 + 8 + data_size + 4);
        out += align == "center" ? ESC_CENTER : align == "right" ? ESC_RIGHT : ESC_LEFT;
        out += "\x1d\x76\x30";
        out.push_back('\0');
        out.push_back(static_cast<char>(row_bytes & 0xFF));
        out.push_back(static_cast<char>(row_bytes >> 8));
        out.push_back(static_cast<char>(height & 0xFF));
        out.push_back(static_cast<char>(height >> 8));

        // Nearest-neighbour sampling at the centre of each target dot (the
        // identity when no scaling applies); the padding bits stay 0.
        std::vector<std::int64_t> source_x(static_cast<std::size_t>(width));
        for (std::int64_t x = 0; x < width; ++x) source_x[x] = (2 * x + 1) * source_width / (2 * width);
        const std::size_t data_start = out.size();
        out.resize(data_start + data_size, '\0');
        auto* raster = reinterpret_cast<std::uint8_t*>(out.data() + data_start);
        const stbi_uc* bits = image->pixels.get();
        for (std::int64_t y = 0; y < height; ++y) {
            const std::int64_t sy = (2 * y + 1) * source_height / (2 * height);
            const stbi_uc* row = bits + static_cast<std::size_t>(sy * source_width);
            std::uint8_t* dest = raster + static_cast<std::size_t>(y * row_bytes);
            for (std::int64_t x = 0; x < width; ++x)
                if (row[source_x[x]]) dest[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
        }
        out += ESC_LEFT;
        out.push_back('\n');

        logger().info("Logo converti: " + std::to_string(row_bytes * 8) + "x" + std::to_string(height) + "px, " +
                      std::to_string(data_size) + " bytes raster");
        return out;
    } catch (const LoggedRefusal& e) {
        note_logo_failure(source, e.reason);
    } catch (const ConversionError& e) {
        logger().error("Erreur conversion image ESC/POS: " + e.message);
        note_logo_failure(source, e.message);
    } catch (const std::exception& e) {
        logger().error(std::string("Erreur conversion image ESC/POS: ") + e.what());
        note_logo_failure(source, e.what());
    }
    return std::nullopt;
}

}  // namespace vellora
