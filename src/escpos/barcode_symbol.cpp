#include "escpos/barcode_symbol.h"

#include <algorithm>
#include <array>
#include <numeric>

namespace vellora {

namespace {

struct FormatInfo {
    BarcodeFormat format;
    std::string_view name;
    unsigned char system;  // GS k function B
};

constexpr std::array<FormatInfo, 6> FORMATS{{
    {BarcodeFormat::code128, "code128", 73},
    {BarcodeFormat::code39, "code39", 69},
    {BarcodeFormat::ean13, "ean13", 67},
    {BarcodeFormat::ean8, "ean8", 68},
    {BarcodeFormat::itf, "itf", 70},
    {BarcodeFormat::upca, "upca", 65},
}};

const FormatInfo& info(BarcodeFormat format) {
    return *std::find_if(FORMATS.begin(), FORMATS.end(), [format](const FormatInfo& f) { return f.format == format; });
}

// Code 128: bar and space widths in modules of the symbols 0 to 105, then stop.
constexpr std::array<const char*, 107> CODE128 = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213", "221312",
    "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132", "221231", "213212",
    "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211", "212123", "212321", "232121",
    "111323", "131123", "131321", "112313", "132113", "132311", "211313", "231113", "231311", "112133", "112331",
    "132131", "113123", "113321", "133121", "313121", "211331", "231131", "213113", "213311", "213131", "311123",
    "311321", "331121", "312113", "312311", "332111", "314111", "221411", "431111", "111224", "111422", "121124",
    "121421", "141122", "141221", "112214", "112412", "122114", "122411", "142112", "142211", "241211", "221114",
    "413111", "241112", "134111", "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112",
    "421211", "212141", "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311",
    "113141", "114131", "311141", "411131", "211412", "211214", "211232", "2331112"};
constexpr int CODE128_START_B = 104;
constexpr int CODE128_STOP = 106;

// Code 39: nine elements (bar, space, ...), 1 for a wide one.
constexpr std::string_view CODE39_CHARS = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%*";
constexpr std::array<const char*, 44> CODE39 = {
    "000110100", "100100001", "001100001", "101100000", "000110001", "100110000", "001110000", "000100101", "100100100",
    "001100100", "100001001", "001001001", "101001000", "000011001", "100011000", "001011000", "000001101", "100001100",
    "001001100", "000011100", "100000011", "001000011", "101000010", "000010011", "100010010", "001010010", "000000111",
    "100000110", "001000110", "000010110", "110000001", "011000001", "111000000", "010010001", "110010000", "011010000",
    "010000101", "110000100", "011000100", "010101000", "010100010", "010001010", "000101010", "010010100"};

// ITF: five elements per digit, 1 for a wide one.
constexpr std::array<const char*, 10> ITF = {"00110", "10001", "01001", "11000", "00101",
                                             "10100", "01100", "00011", "10010", "01010"};

// EAN/UPC: the left-hand odd-parity (L) patterns; R is L inverted, G is R reversed.
constexpr std::array<const char*, 10> EAN_L = {"0001101", "0011001", "0010011", "0111101", "0100011",
                                               "0110001", "0101111", "0111011", "0110111", "0001011"};
// Which of the six left digits of an EAN-13 use G, by its first digit.
constexpr std::array<const char*, 10> EAN13_PARITY = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
                                                      "LGGLLG", "LGGGLG", "LGLGLG", "LGLGGL", "LGGLGL"};

bool all_digits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Bits (1 a dark module) as runs, a bar first.
void append_bits(std::vector<int>& runs, std::string_view bits, int module_width) {
    for (char bit : bits) {
        const bool bar = bit == '1';
        const bool in_bar = runs.size() % 2 == 1;
        if (runs.empty() ? bar : bar == in_bar) {
            runs.back() += module_width;
        } else {
            if (runs.empty()) runs.push_back(0);  // never: every EAN starts with a bar
            runs.push_back(module_width);
        }
    }
}

std::vector<int> ean_runs(std::string_view digits, int module_width) {
    std::string bits = "101";
    const bool ean8 = digits.size() == 8;
    const std::size_t half = ean8 ? 4 : 6;
    const std::size_t first = ean8 ? 0 : 1;
    const char* parity = ean8 ? "LLLL" : EAN13_PARITY[digits[0] - '0'];
    for (std::size_t i = 0; i < half; ++i) {
        std::string code = EAN_L[digits[first + i] - '0'];
        if (parity[i] == 'G') {
            for (char& c : code) c = c == '1' ? '0' : '1';
            std::reverse(code.begin(), code.end());
        }
        bits += code;
    }
    bits += "01010";
    for (std::size_t i = 0; i < half; ++i) {
        std::string code = EAN_L[digits[first + half + i] - '0'];
        for (char& c : code) c = c == '1' ? '0' : '1';
        bits += code;
    }
    bits += "101";
    std::vector<int> runs{module_width};  // the guard's first bar
    append_bits(runs, std::string_view(bits).substr(1), module_width);
    return runs;
}

void append_wide_narrow(std::vector<int>& runs, std::string_view pattern, int narrow, int wide) {
    for (char c : pattern) runs.push_back(c == '1' ? wide : narrow);
}

}  // namespace

std::optional<BarcodeFormat> barcode_format(std::string_view name) {
    for (const FormatInfo& f : FORMATS)
        if (f.name == name) return f.format;
    return std::nullopt;
}

std::string_view barcode_format_name(BarcodeFormat format) { return info(format).name; }

char ean_check_digit(std::string_view digits) {
    int sum = 0;
    int weight = 3;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        sum += (*it - '0') * weight;
        weight = 4 - weight;
    }
    return static_cast<char>('0' + (10 - sum % 10) % 10);
}

std::optional<std::string> barcode_text(BarcodeFormat format, std::string_view data, std::string& problem) {
    const std::string name(info(format).name);
    if (data.empty()) {
        problem = "champ 'data' requis (texte non vide)";
        return std::nullopt;
    }
    switch (format) {
        case BarcodeFormat::ean13:
        case BarcodeFormat::ean8:
        case BarcodeFormat::upca: {
            const std::size_t full = format == BarcodeFormat::ean13 ? 13 : format == BarcodeFormat::ean8 ? 8 : 12;
            if (!all_digits(data) || (data.size() != full && data.size() != full - 1)) {
                problem = "'data' doit contenir " + std::to_string(full - 1) + " ou " + std::to_string(full) +
                          " chiffres pour " + name;
                return std::nullopt;
            }
            const char check = ean_check_digit(data.substr(0, full - 1));
            if (data.size() == full && data.back() != check) {
                problem = "clé de contrôle fausse pour " + name + ": " + std::string(1, data.back()) + " au lieu de " +
                          std::string(1, check);
                return std::nullopt;
            }
            std::string text(data.substr(0, full - 1));
            text += check;
            return text;
        }
        case BarcodeFormat::itf:
            if (!all_digits(data) || data.size() % 2 != 0 || data.size() > 254) {
                problem = "'data' doit contenir un nombre pair de chiffres (au plus 254) pour itf";
                return std::nullopt;
            }
            return std::string(data);
        case BarcodeFormat::code39:
            if (data.size() > 255 || !std::all_of(data.begin(), data.end(), [](char c) {
                    return c != '*' && CODE39_CHARS.find(c) != std::string_view::npos;
                })) {
                problem =
                    "'data' doit être fait de chiffres, de lettres majuscules, d'espaces et de - . $ / + % "
                    "(au plus 255) pour code39";
                return std::nullopt;
            }
            return std::string(data);
        case BarcodeFormat::code128: {
            // Code set B: the printable ASCII characters; "{" is sent doubled.
            const auto braces = static_cast<std::size_t>(std::count(data.begin(), data.end(), '{'));
            if (data.size() + braces + 2 > 255 ||
                !std::all_of(data.begin(), data.end(), [](char c) { return c >= 0x20 && c < 0x7F; })) {
                problem = "'data' doit être fait de caractères ASCII imprimables (au plus 253) pour code128";
                return std::nullopt;
            }
            return std::string(data);
        }
    }
    return std::nullopt;
}

Bytes barcode_native_commands(BarcodeFormat format, std::string_view text, int height, int module_width, int hri) {
    Bytes out{'\x1d', 'h', static_cast<char>(height), '\x1d', 'w', static_cast<char>(module_width),
              '\x1d', 'H', static_cast<char>(hri),    '\x1d', 'k', static_cast<char>(info(format).system)};
    std::string data;
    if (format == BarcodeFormat::code128) {
        data = "{B";
        for (char c : text) {
            if (c == '{') data += '{';
            data += c;
        }
    } else {
        data = text;
    }
    out += static_cast<char>(data.size());
    out += data;
    return out;
}

std::vector<int> barcode_runs(BarcodeFormat format, std::string_view text, int module_width) {
    std::vector<int> runs;
    const int narrow = module_width;
    const int wide = module_width * 5 / 2;
    switch (format) {
        case BarcodeFormat::ean13: return ean_runs(text, module_width);
        case BarcodeFormat::upca: {
            std::string ean(1, '0');  // UPC-A is EAN-13 beginning with 0
            ean += text;
            return ean_runs(ean, module_width);
        }
        case BarcodeFormat::ean8: return ean_runs(text, module_width);
        case BarcodeFormat::code128: {
            std::vector<int> symbols{CODE128_START_B};
            int sum = CODE128_START_B;
            for (std::size_t i = 0; i < text.size(); ++i) {
                symbols.push_back(text[i] - 32);
                sum += static_cast<int>(i + 1) * (text[i] - 32);
            }
            symbols.push_back(sum % 103);
            symbols.push_back(CODE128_STOP);
            for (int symbol : symbols)
                for (const char* c = CODE128[static_cast<std::size_t>(symbol)]; *c; ++c)
                    runs.push_back((*c - '0') * module_width);
            return runs;
        }
        case BarcodeFormat::code39: {
            std::string framed(1, '*');
            framed += text;
            framed += '*';
            for (std::size_t i = 0; i < framed.size(); ++i) {
                if (i > 0) runs.push_back(narrow);  // the gap between characters
                append_wide_narrow(runs, CODE39[CODE39_CHARS.find(framed[i])], narrow, wide);
            }
            return runs;
        }
        case BarcodeFormat::itf: {
            runs = {narrow, narrow, narrow, narrow};
            for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
                const char* bars = ITF[static_cast<std::size_t>(text[i] - '0')];
                const char* spaces = ITF[static_cast<std::size_t>(text[i + 1] - '0')];
                for (int k = 0; k < 5; ++k) {
                    runs.push_back(bars[k] == '1' ? wide : narrow);
                    runs.push_back(spaces[k] == '1' ? wide : narrow);
                }
            }
            runs.insert(runs.end(), {wide, narrow, narrow});
            return runs;
        }
    }
    return runs;
}

std::optional<CodeBitmap> barcode_bitmap(BarcodeFormat format, std::string_view text, int height, int module_width,
                                         int max_dots) {
    for (int width = module_width; width >= 1; --width) {
        const std::vector<int> runs = barcode_runs(format, text, width);
        const int quiet = 10 * width;
        const int total = std::accumulate(runs.begin(), runs.end(), 0) + 2 * quiet;
        if (total > max_dots) continue;
        CodeBitmap bitmap(total, height);
        int x = quiet;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            if (i % 2 == 0) bitmap.fill(x, 0, runs[i], 1);
            x += runs[i];
        }
        bitmap.repeat_row(0, height - 1);
        return bitmap;
    }
    return std::nullopt;
}

std::optional<std::pair<BarcodeFormat, std::string>> barcode_from_command(unsigned char m, std::string_view data) {
    const auto it = std::find_if(FORMATS.begin(), FORMATS.end(), [m](const FormatInfo& f) { return f.system == m; });
    if (it == FORMATS.end()) return std::nullopt;
    std::string text;
    if (it->format == BarcodeFormat::code128) {
        if (!data.starts_with("{B")) return std::nullopt;
        for (std::size_t i = 2; i < data.size(); ++i) {
            if (data[i] == '{') {
                if (i + 1 >= data.size() || data[i + 1] != '{') return std::nullopt;  // a code set change
                ++i;
            }
            text += data[i];
        }
    } else {
        text = data;
    }
    std::string problem;
    auto printed = barcode_text(it->format, text, problem);
    if (!printed) return std::nullopt;
    return std::make_pair(it->format, std::move(*printed));
}

}  // namespace vellora
