// Receipt preview: the composed 100-item standard receipt job (as in
// bench_receipt) drawn and written as a PNG file. The job is composed once,
// outside the timing; the parts are also timed apart. With
// --benchmark_repetitions=N the least time of the repetitions is shown too:
// on a machine shared with builds, the least is the one least disturbed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "base/paper.h"
#include "preview/escpos_render.h"
#include "preview/png_writer.h"
#include "receipt/receipt_composer.h"
#include "receipt_samples.h"
#include "utils/config.h"

namespace {

double least(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

vellora::Bytes standard_job(const char* width) {
    vellora::config();  // set the settings module up first, then drop its log handlers
    vellora::configure_root_logging({});
    return vellora::format_receipt(vellora::bench::standard_receipt(false), "standard", width, "ascii");
}

void BM_PreviewPng(benchmark::State& state, const char* width) {
    const vellora::Bytes job = standard_job(width);
    std::size_t png_bytes = 0;
    int height = 0;
    for (auto _ : state) {
        const vellora::ReceiptPicture picture =
            vellora::render_escpos(job, vellora::paper_geometry(vellora::paper_of(width)).dots);
        const std::string png = vellora::encode_png(picture.image);
        png_bytes = png.size();
        height = picture.image.height;
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["job_bytes"] = static_cast<double>(job.size());
    state.counters["png_bytes"] = static_cast<double>(png_bytes);
    state.counters["height_dots"] = height;
}

void BM_DrawOnly(benchmark::State& state, const char* width) {
    const vellora::Bytes job = standard_job(width);
    for (auto _ : state) {
        const vellora::ReceiptPicture picture =
            vellora::render_escpos(job, vellora::paper_geometry(vellora::paper_of(width)).dots);
        benchmark::DoNotOptimize(picture.image.dots.data());
    }
}

void BM_PngOnly(benchmark::State& state, const char* width) {
    const vellora::ReceiptPicture picture =
        vellora::render_escpos(standard_job(width), vellora::paper_geometry(vellora::paper_of(width)).dots);
    for (auto _ : state) {
        const std::string png = vellora::encode_png(picture.image);
        benchmark::DoNotOptimize(png.data());
    }
}

BENCHMARK_CAPTURE(BM_PreviewPng, standard_100_items_58mm, "58mm")
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", least);
BENCHMARK_CAPTURE(BM_PreviewPng, standard_100_items_80mm, "80mm")
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", least);
BENCHMARK_CAPTURE(BM_DrawOnly, standard_100_items_58mm, "58mm")
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", least);
BENCHMARK_CAPTURE(BM_DrawOnly, standard_100_items_80mm, "80mm")
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", least);
BENCHMARK_CAPTURE(BM_PngOnly, standard_100_items_58mm, "58mm")
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", least);
BENCHMARK_CAPTURE(BM_PngOnly, standard_100_items_80mm, "80mm")
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", least);

}  // namespace
