#include "device/profile_detection.h"

#include <array>

#include "device/printer_profiles.h"

namespace vellora {

namespace {

// Model names as printers, drivers and Star's CUPS queues write them
// ("TSP743II__STR_T_001_"). A model whose facts are missing goes to the row
// that prints right on every model it could be.
constexpr std::array RULES{
    // Epson. TM-T88III/IV/V: 42 columns, 512 dots; the VI and VII are not
    // known, and 42 columns fit them whatever they print.
    DetectionRule{"TM-T88", "epson-42"},
    DetectionRule{"TM-T20", "epson"},
    DetectionRule{"TM-M30III", "epson"},
    // Any other TM-T or TM-m thermal model (TM-T70 is 512 or 576 dots by
    // version, TM-T82, TM-m30/m30II, TM-m10 are not in our facts): 42 columns
    // and table 19 for code page 858, which every Epson row has.
    DetectionRule{"TM-T#", "epson-42"},
    DetectionRule{"TM-M#", "epson-42"},

    // Star. The TSP1000 is a Line Mode printer: before TSP1## (TSP100, TSP113,
    // TSP143), the raster-only family.
    DetectionRule{"TSP10##", "star-line"},
    DetectionRule{"TSP1##", "star-graphic"},
    DetectionRule{"TSP6##", "star-line"},
    DetectionRule{"TSP7##", "star-line"},
    DetectionRule{"TSP8##", "star-line"},
    DetectionRule{"TUP5##", "star-line"},
    DetectionRule{"TUP9##", "star-line"},
    DetectionRule{"SP7##", "star-line"},
    DetectionRule{"FVP10", "star-line"},
    // mC-Print2/3 speak StarPRNT, whose picture command is not Line Mode's;
    // the printer database drives them as ESC/POS printers with Star's code
    // page numbers, which is what star-escpos writes.
    DetectionRule{"MC-PRINT", "star-escpos"},

    // Bixolon SRP-330/350/350III, SRP-500, SRP-S300 (the impact SRP-275 is
    // left out: its columns are not known).
    DetectionRule{"SRP-3##", "bixolon"},
    DetectionRule{"SRP-5##", "bixolon"},
    DetectionRule{"SRP-S#", "bixolon"},

    // Citizen CT-S310II, CT-S651, CT-S801, CT-S2000; CT-E351.
    DetectionRule{"CT-S#", "citizen"},
    DetectionRule{"CT-E#", "citizen"},

    // 58 mm clones: Zjiang POS-58 / POS-5890 and ZJ-58xx, Xprinter XP-58.
    // "POS-80" stays generic: it is a driver name many unrelated 80 mm
    // printers share, and the clone tables we know are the 58 mm ones.
    DetectionRule{"POS-58", "clone-58"},
    DetectionRule{"ZJ-58", "clone-58"},
    DetectionRule{"XP-58", "clone-58"},
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_alnum(char c) { return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Where a match of `pattern` at `start` ends in `text`, or npos.
std::size_t match_end(std::string_view text, std::size_t start, std::string_view pattern) {
    std::size_t at = start;
    for (const char p : pattern) {
        const bool have = at < text.size();
        if (p == '-') {
            if (have && (text[at] == '-' || text[at] == '_' || text[at] == ' ')) ++at;
        } else if (p == '#') {
            if (!have || !is_digit(text[at])) return std::string_view::npos;
            ++at;
        } else {
            if (!have || lower(text[at]) != lower(p)) return std::string_view::npos;
            ++at;
        }
    }
    return at;
}

// The match and the rest of its word ("TM-T20" in "TM-T20III Receipt" gives
// "TM-T20III"), or nothing.
std::optional<std::string> find_word(std::string_view text, std::string_view pattern) {
    for (std::size_t start = 0; start < text.size(); ++start) {
        if (start > 0 && is_alnum(text[start - 1])) continue;
        std::size_t end = match_end(text, start, pattern);
        if (end == std::string_view::npos) continue;
        while (end < text.size() && (is_alnum(text[end]) || text[end] == '-')) ++end;
        return std::string(text.substr(start, end - start));
    }
    return std::nullopt;
}

}  // namespace

std::span<const DetectionRule> detection_rules() { return RULES; }

std::optional<ProfileDetection> detect_profile(std::span<const std::string_view> texts) {
    for (std::size_t index = 0; index < texts.size(); ++index) {
        for (const DetectionRule& rule : RULES) {
            std::optional<std::string> word = find_word(texts[index], rule.pattern);
            if (!word) continue;
            // A rule naming no profile would be a slip in the table above;
            // the detection test makes every rule decide a case.
            if (const PrinterProfile* profile = find_printer_profile(rule.profile))
                return ProfileDetection{profile, index, std::move(*word)};
        }
    }
    return std::nullopt;
}

}  // namespace vellora
