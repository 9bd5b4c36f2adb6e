// The real Vellora program against requests built to blow its memory up:
// peak memory (VmHWM of /proc/PID/status) is read before and after.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "base/json.h"
#include "vellora_service.h"

namespace vellora::testing {
namespace {

// Peak resident memory of a process so far, in kB.
long peak_memory_kb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    ADD_FAILURE() << "no VmHWM for " << pid;
    return 0;
}

TEST(ComposedJobSize, RepeatedSeparatorTextIsRefusedWithoutGrowingMemory) {
    VelloraService service(Json::object(), {});
    const long before = peak_memory_kb(service.pid());

    // A 5 MB separator text is repeated 48 times per line at 80 mm: 240 MB
    // unless the composed job's bound stops it first.
    const Json body = {{"ip", "127.0.0.1"},
                       {"port", free_loopback_port()},
                       {"printer_width", "80mm"},
                       {"data", {{"sections", {{{"type", "separator"}, {"char", std::string(5 << 20, '=')}}}}}}};
    auto client = service.client();
    auto answer = client.Post("/network/print", body.dump(), "application/json");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 500);
    EXPECT_EQ(
        Json::parse(answer->body),
        (Json{{"status", "error"}, {"message", "Le ticket dépasse la taille maximale de 16 Mo une fois composé"}}));

    const long after = peak_memory_kb(service.pid());
    std::printf("VmHWM: %ld kB at start, %ld kB after the request\n", before, after);
    // The body (5 MB), its parsed value and a copy of the text: well under 100 MB.
    EXPECT_LT(after - before, 100 * 1024);
    auto health = client.Get("/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
}

}  // namespace
}  // namespace vellora::testing
