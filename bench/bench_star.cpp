// Star printers: the composed 100-item standard receipt (as in
// bench_receipt) drawn and encoded as Star raster for `star-graphic`, and
// translated to Star Line Mode for `star-line`. The job is composed once,
// outside the timing. With --benchmark_repetitions=N the least time of the
// repetitions is shown too.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "base/paper.h"
#include "device/printer_profiles.h"
#include "escpos/star_line_encoder.h"
#include "preview/star_raster_encoder.h"
#include "receipt/receipt_composer.h"
#include "receipt_samples.h"
#include "utils/config.h"

namespace {

double least(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

vellora::Bytes standard_job(vellora::Paper paper) {
    vellora::config();  // set the settings module up first, then drop its log handlers
    vellora::configure_root_logging({});
    return vellora::format_receipt(vellora::bench::standard_receipt(true), "standard",
                                   std::string(vellora::paper_name(paper)), "ascii");
}

void BM_StarRaster(benchmark::State& state, vellora::Paper paper) {
    const vellora::Bytes job = standard_job(paper);
    const vellora::PrinterProfile& printer = *vellora::find_printer_profile("star-graphic");
    std::size_t bytes = 0;
    for (auto _ : state) {
        const vellora::Bytes raster = vellora::star_raster_job(job, printer, paper);
        bytes = raster.size();
        benchmark::DoNotOptimize(raster.data());
    }
    state.counters["job_bytes"] = static_cast<double>(job.size());
    state.counters["raster_bytes"] = static_cast<double>(bytes);
}

void BM_StarLine(benchmark::State& state, vellora::Paper paper) {
    const vellora::Bytes job = standard_job(paper);
    const vellora::PrinterProfile& printer = *vellora::find_printer_profile("star-line");
    for (auto _ : state) {
        const vellora::StarLineJob star =
            vellora::star_line_job(job, vellora::generic_profile().code_pages, printer, paper);
        benchmark::DoNotOptimize(star.bytes.data());
    }
}

BENCHMARK_CAPTURE(BM_StarRaster, standard_100_items_58mm, vellora::Paper::mm58)
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", least);
BENCHMARK_CAPTURE(BM_StarRaster, standard_100_items_80mm, vellora::Paper::mm80)
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", least);
BENCHMARK_CAPTURE(BM_StarLine, standard_100_items_80mm, vellora::Paper::mm80)
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", least);

}  // namespace
