// What queuing a print job costs on top of composing it: the request's
// fingerprint and the durable insert (WAL, synchronous=FULL, so an fsync per
// job). The store lives in a folder on this machine's disk (the working
// directory), not in /tmp, which may be memory and would hide the fsync.
// Compare the medians: bench_queue_accept --benchmark_repetitions=10
#include <benchmark/benchmark.h>

#include <filesystem>

#include "platform/sha256.h"
#include "queue/dispatcher.h"
#include "queue/job_store.h"
#include "receipt/receipt_composer.h"
#include "receipt_samples.h"
#include "utils/config.h"

namespace {

using vellora::Json;

void quiet_log() {
    vellora::config();
    vellora::configure_root_logging({});
}

void compose_only(benchmark::State& state) {
    quiet_log();
    const Json body = {{"printer_id", 0}, {"data", vellora::bench::standard_receipt(true)}};
    for (auto _ : state) {
        vellora::Bytes job = vellora::format_receipt(body["data"], "standard", "58mm", "ascii");
        benchmark::DoNotOptimize(job);
    }
}

void compose_and_queue(benchmark::State& state) {
    quiet_log();
    namespace fs = std::filesystem;
    const fs::path folder = fs::current_path() / "bench-queue-store";
    fs::remove_all(folder);
    fs::create_directories(folder);
    vellora::queue::StoreLimits limits;
    limits.max_unfinished = 1'000'000'000;  // the bench never sends: no bound may stop it
    limits.max_stored_bytes = 1LL << 40;
    {
        vellora::queue::JobStore store(folder / vellora::queue::JOBS_DATABASE_NAME, vellora::queue::system_now_ms(),
                                       limits);
        const Json body = {{"printer_id", 0}, {"data", vellora::bench::standard_receipt(true)}};
        const std::string text = body.dump();
        for (auto _ : state) {
            vellora::queue::NewJob job;
            job.bytes = vellora::format_receipt(body["data"], "standard", "58mm", "ascii");
            vellora::platform::Sha256 hash;
            hash.update("/print\n");
            hash.update(text);
            job.body_hash = hash.hex_digest();
            job.target = R"({"kind":"network","ip":"127.0.0.1","port":9100})";
            job.target_key = "tcp:127.0.0.1:9100";
            job.printer = "127.0.0.1:9100";
            auto outcome = store.add(job, vellora::queue::system_now_ms());
            benchmark::DoNotOptimize(outcome);
        }
    }
    fs::remove_all(folder);
}

}  // namespace

BENCHMARK(compose_only)->Unit(benchmark::kMillisecond);
BENCHMARK(compose_and_queue)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
