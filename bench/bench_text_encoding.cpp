// safe_encode_french on typical receipt lines; one item = one line.
#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "escpos/text_encoding.h"

namespace {

// Accented French, all in code page 858.
constexpr std::array<std::string_view, 4> ACCENTED{
    "Crème brûlée maison            8,50",
    "Hôtel François, chambre 12",
    "Café gourmand & thé à la menthe",
    "Réservation confirmée: 2 nuitées",
};

// Pure ASCII, the baseline for the accented and folded sets.
constexpr std::array<std::string_view, 4> PLAIN{
    "2 x Burger classique     24,00",
    "TOTAL                   57,40",
    "Table 7 - Serveur: Paul",
    "Merci de votre visite !",
};

// Each needs the fold: a character outside code page 858.
constexpr std::array<std::string_view, 4> FOLDED{
    "Œuf cocotte → supplément    4,00",
    "Cœur de bœuf, sauce béarnaise",
    "Menu « dégustation » … 45€",
    "Entrée — plat — dessert • café",
};

// N comes from the array, so the wrap-around below fits a set of any size above zero.
template <std::size_t N>
void run(benchmark::State& state, const std::array<std::string_view, N>& lines) {
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(vellora::safe_encode_french(lines[i]));
        // Takes the lines in turn (0, 1, 2, 3, 0 for four lines), so the figure averages over the
        // set rather than resting on one string.
        i = (i + 1) % N;
    }
    // One line is encoded per iteration, so iterations equal items and the report gives lines per
    // second.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void BM_AccentedFrench(benchmark::State& state) { run(state, ACCENTED); }
void BM_PlainAscii(benchmark::State& state) { run(state, PLAIN); }
void BM_NeedsFolding(benchmark::State& state) { run(state, FOLDED); }

BENCHMARK(BM_AccentedFrench);
BENCHMARK(BM_PlainAscii);
BENCHMARK(BM_NeedsFolding);

}  // namespace
