// Print latency through a private cupsd: POST /print to the Vellora program
// against `lp -o raw` with the same bytes to the same queue, and the cost of
// get_printers with 1, 10 and 50 queues. Needs root (cupsd runs backends as lp).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <iostream>
#include <memory>

#include "base/json.h"
#include "cups/private_cupsd.h"
#include "cups/vellora_service.h"
#include "device/printer_discovery.h"
#include "escpos/text_encoding.h"
#include "fake_printer_server.h"
#include "platform/environment.h"
#include "support/temp_dir.h"

namespace {

using vellora::testing::PrivateCupsd;

// Both print benchmarks send this text: BM_PostPrint as JSON, BM_LpRaw as encoded bytes in a file.
const std::string TEXT = "Table 12 - Addition\nCafe creme      2 x 3,50\nTotal           7,00 EUR\n";

// One cupsd, one fake printer and the queues Q000.. that point at it, shared by all benchmarks.
struct Bench {
    // Members are destroyed in reverse order: cupsd goes first, then the printer its queues point
    // at, and the data folder last. Keep this declaration order.
    std::unique_ptr<vellora::testing::TempDir> data;
    std::unique_ptr<vellora::tools::FakePrinterServer> printer;
    std::unique_ptr<PrivateCupsd> cupsd;
    int queues = 0;

    // Built on first use and kept until the program exits, so the benchmarks share one cupsd
    // instead of each starting their own.
    static Bench& get() {
        static Bench bench;
        return bench;
    }
    // Brings the queues to exactly count by adding or removing the difference. Going from 10 to 50
    // adds Q010 to Q049; going from 50 to 10 removes the same ones. Names stay contiguous from
    // Q000, which BM_LpRaw prints to.
    void ensure_queues(int count) {
        if (!cupsd) {
            data = std::make_unique<vellora::testing::TempDir>("vellora-bench");
            vellora::platform::set_environment_variable("PROGRAMDATA", (data->path() / "programdata").string());
            printer = std::make_unique<vellora::tools::FakePrinterServer>();
            cupsd = std::make_unique<PrivateCupsd>();
            // get_printers runs inside this process, so its own environment has to lead to the
            // private cupsd. BM_PostPrint passes the same variables to its service.
            for (const auto& [k, v] : cupsd->client_environment()) vellora::platform::set_environment_variable(k, v);
        }
        const std::string device = "socket://127.0.0.1:" + std::to_string(printer->port());
        for (; queues < count; ++queues) {
            char name[16];
            std::snprintf(name, sizeof name, "Q%03d", queues);
            cupsd->add_raw_queue(name, device, "Thermal");
        }
        // Has work only when shrinking: after growth, queues already equals count. Surplus queues
        // must go because BM_GetPrinters compares the count for equality.
        for (int i = count; i < queues; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "Q%03d", i);
            cupsd->remove_queue(name);
        }
        queues = count;
    }
};

void BM_GetPrinters(benchmark::State& state) {
    if (geteuid() != 0) return state.SkipWithError("needs root for cupsd");
    Bench::get().ensure_queues(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto printers = vellora::get_printers();
        if (printers.size() != static_cast<std::size_t>(state.range(0))) state.SkipWithError("wrong printer count");
        benchmark::DoNotOptimize(printers);
    }
}
// Wall time, since cupsd works in its own process and CPU time measured here would miss it.
BENCHMARK(BM_GetPrinters)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PostPrint(benchmark::State& state) {
    if (geteuid() != 0) return state.SkipWithError("needs root for cupsd");
    Bench& bench = Bench::get();
    bench.ensure_queues(10);
    // The service starts before the timed loop and one client serves all iterations, so start-up
    // is left out.
    vellora::testing::VelloraService service({{"default_printer_id", 0}}, bench.cupsd->client_environment());
    auto client = service.client();
    const std::string body = vellora::Json({{"type", "raw"}, {"text", TEXT}, {"printer_id", 0}}).dump();
    for (auto _ : state) {
        auto r = client.Post("/print", body, "application/json");
        if (!r || r->status != 200) state.SkipWithError("print failed");
    }
}
BENCHMARK(BM_PostPrint)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20)->Repetitions(5);

void BM_LpRaw(benchmark::State& state) {
    if (geteuid() != 0) return state.SkipWithError("needs root for cupsd");
    Bench& bench = Bench::get();
    bench.ensure_queues(10);
    vellora::testing::TempDir dir("vellora-bench-lp");
    const auto file = dir.path() / "job.bin";
    // Encoded and written once, ahead of the loop, so an iteration times the lp run alone.
    vellora::testing::write_file(file, vellora::safe_encode_french(TEXT, "ascii"));
    for (auto _ : state) {
        if (bench.cupsd->lp_raw("Q000", file) != 0) state.SkipWithError("lp failed");
    }
}
// Same iterations and repetitions as BM_PostPrint, so the two can be set side by side.
BENCHMARK(BM_LpRaw)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20)->Repetitions(5);

}  // namespace

BENCHMARK_MAIN();
