// Composing a receipt that holds one QR code and one barcode, in the
// printer's own commands and as pictures (the QR matrix and the bars drawn
// here). Targets on this machine: under 50 µs native, under 300 µs as images.
// Log handlers are removed so the figures show composition only.
#include <benchmark/benchmark.h>

#include "receipt/receipt_composer.h"
#include "utils/config.h"

namespace {

using vellora::Json;

Json codes_receipt(const char* render) {
    return {
        {"sections",
         {{{"type", "header"}, {"text", "Residence Akwaba"}},
          {{"type", "text"}, {"text", "Reservation RES-2024-0042"}},
          {{"type", "qr"}, {"data", "https://pay.example.ci/r?ref=RES-2024-0042&montant=15000"}, {"render", render}},
          {{"type", "barcode"}, {"format", "code128"}, {"data", "BK-2024-0042"}, {"render", render}},
          {{"type", "drawer"}}}}};
}

void compose(benchmark::State& state, const char* render, const char* width) {
    vellora::config();  // set the settings module up first, then drop its handlers
    vellora::configure_root_logging({});
    const Json data = codes_receipt(render);
    std::size_t bytes = 0;
    for (auto _ : state) {
        vellora::Bytes job = vellora::format_receipt(data, "standard", width, "ascii");
        bytes = job.size();
        benchmark::DoNotOptimize(job);
    }
    state.counters["octets"] = static_cast<double>(bytes);
}

}  // namespace

BENCHMARK_CAPTURE(compose, native_58mm, "native", "58mm")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(compose, image_58mm, "image", "58mm")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(compose, image_80mm, "image", "80mm")->Unit(benchmark::kMicrosecond);
