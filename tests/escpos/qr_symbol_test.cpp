// QR matrices: the mask found on words must give, module for module, the
// symbol that the generator's own (slow) automatic choice gives.
#include <gtest/gtest.h>

#include <qrcodegen/qrcodegen.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "escpos/qr_mask_choice.h"
#include "escpos/qr_symbol.h"

namespace vellora {
namespace {

using qrcodegen::QrCode;
using qrcodegen::QrSegment;

QrCode::Ecc ecc_of(char level) {
    switch (level) {
        case 'L': return QrCode::Ecc::LOW;
        case 'Q': return QrCode::Ecc::QUARTILE;
        case 'H': return QrCode::Ecc::HIGH;
        default: return QrCode::Ecc::MEDIUM;
    }
}

QrBits bits_of(const QrCode& code) {
    QrBits bits(code.getSize());
    for (int y = 0; y < bits.size; ++y)
        for (int x = 0; x < bits.size; ++x)
            if (code.getModule(x, y)) bits.set(x, y);
    return bits;
}

// Modules that differ from the generator's symbol (all of them when the sizes differ).
template <typename Symbol>
int differing_modules(const Symbol& got, const QrCode& expected) {
    if (got.size != expected.getSize()) return expected.getSize() * expected.getSize();
    int differing = 0;
    for (int y = 0; y < got.size; ++y)
        for (int x = 0; x < got.size; ++x) differing += got.at(x, y) != expected.getModule(x, y);
    return differing;
}

// `length` pseudo-random characters that the generator encodes as digits
// (mode 0), alphanumerics (1) or bytes (2).
std::string sample_text(int mode, int length, std::uint32_t seed) {
    static const std::string alphanumeric = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:";
    std::string text;
    for (int i = 0; i < length; ++i) {
        seed = seed * 1664525U + 1013904223U;
        const std::uint32_t r = seed >> 8;
        if (mode == 0)
            text += static_cast<char>('0' + r % 10);
        else if (mode == 1)
            text += alphanumeric[r % alphanumeric.size()];
        else
            text += static_cast<char>(1 + r % 255);
    }
    if (mode == 2) text[0] = 'a';  // never all digits or alphanumerics
    return text;
}

// The symbol that qr_with_best_mask makes from the generator's mask 0
// symbol at `version`, compared with the generator's own choice there;
// the mask goes to `masks_chosen`'s count when given.
void expect_generators_choice(const std::string& text, char level, int version,
                              std::array<int, 8>* masks_chosen = nullptr) {
    const auto segments = QrSegment::makeSegments(text.c_str());
    const QrCode expected = QrCode::encodeSegments(segments, ecc_of(level), version, version, -1, false);
    const QrCode with_mask_0 = QrCode::encodeSegments(segments, ecc_of(level), version, version, 0, false);
    int chosen = -1;
    const QrBits got = qr_with_best_mask(bits_of(with_mask_0), level, &chosen);
    const std::string what =
        "version " + std::to_string(version) + " level " + level + " length " + std::to_string(text.size());
    ASSERT_EQ(chosen, expected.getMask()) << what;
    ASSERT_EQ(differing_modules(got, expected), 0) << what;
    if (masks_chosen) ++(*masks_chosen)[static_cast<std::size_t>(chosen)];
}

// Every version at every level, digits, alphanumerics and bytes in turn,
// a nearly full symbol and one mostly of padding: the masked symbol equals
// the generator's automatic choice. The version is held fixed by asking the
// generator for exactly it.
TEST(QrMaskChoice, SameSymbolAsTheGeneratorsChoiceForEveryVersionAndLevel) {
    const std::array<char, 4> levels = {'L', 'M', 'Q', 'H'};
    const std::array<double, 4> per_module = {1.6, 1.25, 0.9, 0.7};  // under each level's byte capacity / version^2
    const std::array<double, 3> per_byte = {2.2, 1.4, 1.0};          // characters per byte, by mode
    std::array<int, 8> masks_chosen{};
    for (int version = 1; version <= 40; ++version)
        for (std::size_t l = 0; l < levels.size(); ++l)
            for (const bool full : {true, false}) {
                const int mode = (version + static_cast<int>(l) + (full ? 0 : 1)) % 3;
                const double fill = per_module[l] * per_byte[static_cast<std::size_t>(mode)] * version * version;
                const int length = std::max(1, static_cast<int>(full ? fill : fill / 8));
                expect_generators_choice(sample_text(mode, length, static_cast<std::uint32_t>(version * 8 + l)),
                                         levels[l], version, &masks_chosen);
                if (HasFatalFailure()) return;
            }
    // The table makes every mask win somewhere.
    for (int mask = 0; mask < 8; ++mask) EXPECT_GT(masks_chosen[static_cast<std::size_t>(mask)], 0) << "mask " << mask;
}

// Short texts whose mask is decided by the finder-like rule's other side
// (the light run facing the four-module one must be at least one module
// wide), found by a random search over 20,000 small symbols: the table above
// does not reach that case.
TEST(QrMaskChoice, FinderLikeRuleChecksBothSides) {
    struct Case {
        int mode, length;
        std::uint32_t seed;
        char level;
        int version;
    };
    const Case cases[] = {{2, 2, 1801049103U, 'L', 1}, {2, 6, 3030083137U, 'L', 3}, {0, 5, 2857772629U, 'M', 7},
                          {0, 2, 1081458111U, 'H', 2}, {1, 19, 752226778U, 'M', 6}, {2, 21, 659090057U, 'L', 7}};
    for (const Case& c : cases) {
        expect_generators_choice(sample_text(c.mode, c.length, c.seed), c.level, c.version);
        if (HasFatalFailure()) return;
    }
}

// The whole path of qr_matrix: segments, smallest version, data with NUL
// bytes in byte mode.
TEST(QrMatrix, SameModulesAsTheGenerator) {
    const std::string with_nul(
        "ref\0"
        "42",
        6);
    const std::pair<std::string, char> cases[] = {
        {"ABC", 'M'},
        {"https://pay.example.ci/r?ref=RES-2024-0042&montant=15000", 'M'},
        {"Réservation n° 42, chambre 12: merci de votre séjour", 'H'},
        {"0123456789012345678901234567890123456789", 'Q'},
        {"RES-2024-0042 TOTAL 15000 FCFA", 'L'},
        {with_nul, 'M'},
        {std::string(600, 'z'), 'L'},
        {sample_text(2, 1200, 7), 'H'},
    };
    for (const auto& [data, level] : cases) {
        const auto segments =
            data.find('\0') == std::string::npos
                ? QrSegment::makeSegments(data.c_str())
                : std::vector<QrSegment>{QrSegment::makeBytes(std::vector<std::uint8_t>(data.begin(), data.end()))};
        const QrCode expected = QrCode::encodeSegments(segments, ecc_of(level), 1, 40, -1, false);
        const auto got = qr_matrix(data, level);
        ASSERT_TRUE(got) << data;
        EXPECT_EQ(differing_modules(*got, expected), 0) << data.substr(0, 40) << " level " << level;
    }
}

}  // namespace
}  // namespace vellora
