// Composing whole receipts. The composer logs one line per receipt; the log
// handlers are removed here so the figures show composition, not console and
// file writes.
#include <benchmark/benchmark.h>

#include "receipt/receipt_composer.h"
#include "receipt_samples.h"
#include "utils/config.h"

namespace {

using vellora::Json;
using vellora::bench::standard_receipt;

Json mixed_receipt() {
    Json items = Json::array();
    items.push_back({{"name", "Suite Junior Premium Lagune Balcon panoramique"},
                     {"type", "accommodation"},
                     {"quantity", 3},
                     {"price", 45000}});
    for (int i = 0; i < 10; ++i) {
        items.push_back(
            {{"name", "Plat du jour " + std::to_string(i)}, {"type", "food"}, {"quantity", 1}, {"price", 6500}});
        items.push_back(
            {{"name", "Biere " + std::to_string(i)}, {"type", "drink"}, {"quantity", 2}, {"price", "1 000"}});
    }
    items.push_back({{"name", "Blanchisserie express du soir"}, {"type", "service"}, {"price", 6000}});
    items.push_back({{"name", "Remise fidelite"}, {"type", "discount"}, {"price", -5000}});
    return {{"header", {{"business_name", "Residence Akwaba"}, {"receipt_number", "RES-7781"}}},
            {"room_info", "Chambre 204\nArrivee: 17/01/2024"},
            {"items", items},
            {"footer", {{"payment_method", "Carte"}}}};
}

void quiet_log() {
    vellora::config();  // set the settings module up first, then drop its handlers
    vellora::configure_root_logging({});
}

// Times format_receipt alone: the caller has built data before the call, and the log handlers go
// before the loop. Width and encoding stay fixed, so the figures differ by receipt and type only.
void run(benchmark::State& state, const Json& data, const char* type) {
    quiet_log();
    std::size_t bytes = 0;
    for (auto _ : state) {
        vellora::Bytes job = vellora::format_receipt(data, type, "58mm", "ascii");
        bytes = job.size();
        // Handing out the buffer's address keeps the compiler from dropping a job whose content
        // nobody reads.
        benchmark::DoNotOptimize(job.data());
    }
    // Size of the last job, so that a change in time can be set against a change in output.
    state.counters["job_bytes"] = static_cast<double>(bytes);
}

void BM_StandardReceipt100Items(benchmark::State& state) { run(state, standard_receipt(false), "standard"); }
// Same quantities and prices as the plain run, but with names such as "Crème brûlée n°0" in place
// of "Grilled fish no 0".
void BM_StandardReceipt100AccentedItems(benchmark::State& state) { run(state, standard_receipt(true), "standard"); }
void BM_MixedReceipt(benchmark::State& state) { run(state, mixed_receipt(), "mixed"); }

BENCHMARK(BM_StandardReceipt100Items)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StandardReceipt100AccentedItems)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MixedReceipt)->Unit(benchmark::kMicrosecond);

}  // namespace
