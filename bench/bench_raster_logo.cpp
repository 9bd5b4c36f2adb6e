// Converting a 1000 x 500 RGBA PNG logo to a 384-dot raster, decoding
// included. The picture is generated here: a transparent background, a
// shaded disc and bars of "lettering".
#include <benchmark/benchmark.h>

#include <cmath>

#include "../tests/escpos/png_fixture.h"
#include "escpos/raster_logo.h"
#include "utils/config.h"

namespace {

const std::string& logo_png() {
    static const std::string png = vellora::testing::make_png(1000, 500, 4, [](int x, int y) {
        const double dx = x - 250.0, dy = y - 250.0;
        const bool disc = dx * dx + dy * dy < 200.0 * 200.0;
        const bool letters = x > 500 && x < 960 && ((y / 40) % 2 == 1) && y > 120 && y < 380 && (x / 23) % 3 != 0;
        if (disc)
            return std::vector<std::uint8_t>{static_cast<std::uint8_t>(x / 4), 80, static_cast<std::uint8_t>(y / 2),
                                             255};
        if (letters) return std::vector<std::uint8_t>{20, 20, 20, 255};
        return std::vector<std::uint8_t>{255, 255, 255, 0};
    });
    return png;
}

void quiet_log() {
    // Order matters: config() sets up the settings module with its log handlers, which the empty
    // list then removes.
    vellora::config();
    vellora::configure_root_logging({});
}

void BM_LogoFromBase64(benchmark::State& state) {
    quiet_log();
    const std::string text = vellora::testing::base64_encode(logo_png());
    for (auto _ : state) {
        auto bytes = vellora::image_to_escpos(std::string_view(text), 384, "center");
        if (!bytes) state.SkipWithError("conversion failed");
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["png_bytes"] = static_cast<double>(logo_png().size());
}

void BM_LogoFromPngBytes(benchmark::State& state) {
    quiet_log();
    const std::string& png = logo_png();
    for (auto _ : state) {
        // ImageBytes marks the input as raw PNG bytes, so the gap to BM_LogoFromBase64 is roughly
        // the cost of decoding the text.
        auto bytes = vellora::image_to_escpos(vellora::ImageBytes{png}, 384, "center");
        if (!bytes) state.SkipWithError("conversion failed");
        benchmark::DoNotOptimize(bytes);
    }
}

BENCHMARK(BM_LogoFromBase64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogoFromPngBytes)->Unit(benchmark::kMillisecond);

}  // namespace
