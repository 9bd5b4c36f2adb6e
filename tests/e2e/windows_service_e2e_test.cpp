// Vellora.exe as the Windows service Vellora under Wine's Service Control
// Manager, registered with the installer's command lines: it reaches RUNNING,
// serves /health, and a stop request ends serving and leaves it STOPPED with
// exit code 0. Runs only when VELLORA_PROGRAM names a Vellora.exe.
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <regex>

#include "base/json.h"
#include "child_process.h"
#include "program_under_test.h"
#include "support/temp_dir.h"

namespace vellora::testing {
namespace {

namespace fs = std::filesystem;

// The value after "STATE :" in `sc query` output, e.g. "RUNNING"; empty when absent.
std::string service_state(const std::string& query) {
    std::smatch m;
    static const std::regex state("STATE\\s*:\\s*\\d+\\s+([A-Z_]+)");
    return std::regex_search(query, m, state) ? m[1].str() : std::string();
}

bool health_answers(int port) {
    httplib::Client c("127.0.0.1", port);
    c.set_connection_timeout(1);
    c.set_read_timeout(5);
    auto r = c.Get("/health");
    return r && r->status == 200;
}

// Removes the registration whatever the test's outcome.
struct Registration {
    ~Registration() {
        run_wine_tool({"net", "stop", "Vellora"});
        run_wine_tool({"sc", "delete", "Vellora"});
    }
};

TEST(WindowsService, RunsUnderTheServiceManagerAndStopsCleanly) {
    const ProgramUnderTest& program = program_under_test();
    if (!program.under_wine()) GTEST_SKIP() << "the Service Control Manager is Windows'";

    TempDir root("vellora-service");
    const fs::path exe = root.path() / "program" / "Vellora.exe";
    fs::create_directories(exe.parent_path());
    fs::copy_file(program.binary(), exe);
    // The service sees the machine's data folder, not the caller's environment.
    // Wine 8 gives services C:\users\Public as PROGRAMDATA (programs started by
    // hand get C:\ProgramData): the settings go to both, so that the service
    // never falls back to the default port on every interface.
    const int port = free_loopback_port();
    const fs::path service_data = program.wine_prefix() / "drive_c" / "users" / "Public" / "Vellora";
    for (const fs::path& data : {program.data_folder({}), service_data}) {
        fs::remove_all(data);
        fs::create_directories(data);
        write_file(data / "printer_config.json", Json{{"host", "127.0.0.1"}, {"port", port}}.dump(4));
    }

    run_wine_tool({"sc", "delete", "Vellora"});  // a leftover of an earlier run
    Registration cleanup;
    // The installer's registration (its path has no blank, so no short form is needed).
    const ToolResult created =
        run_wine_tool({"sc", "create", "Vellora", "binPath=", ProgramUnderTest::windows_path(exe),
                       "DisplayName=", "Vellora - Orvanta", "start=", "auto", "obj=", "LocalSystem"});
    ASSERT_EQ(created.status, 0) << created.output;
    const ToolResult failure = run_wine_tool(
        {"sc", "failure", "Vellora", "reset=", "60", "actions=", "restart/5000/restart/10000/restart/30000"});
    EXPECT_EQ(failure.status, 0) << failure.output;

    const ToolResult started = run_wine_tool({"sc", "start", "Vellora"});
    ASSERT_EQ(started.status, 0) << started.output;
    std::string query;
    EXPECT_TRUE(wait_until(std::chrono::seconds(60), [&] {
        query = run_wine_tool({"sc", "query", "Vellora"}).output;
        return service_state(query) == "RUNNING";
    })) << query;
    EXPECT_NE(query.find("WIN32_OWN_PROCESS"), std::string::npos) << query;
    EXPECT_TRUE(wait_until(std::chrono::seconds(30), [&] { return health_answers(port); }))
        << "the running service does not serve /health";
    // It started in the program folder: the home page was written there.
    EXPECT_TRUE(fs::exists(exe.parent_path() / "static" / "index.html"));

    const ToolResult stopped = run_wine_tool({"net", "stop", "Vellora"});
    EXPECT_EQ(stopped.status, 0) << stopped.output;
    EXPECT_TRUE(wait_until(std::chrono::seconds(30), [&] {
        query = run_wine_tool({"sc", "query", "Vellora"}).output;
        return service_state(query) == "STOPPED";
    })) << query;
    EXPECT_TRUE(std::regex_search(query, std::regex("WIN32_EXIT_CODE\\s*:\\s*0\\b"))) << query;
    // The stop ended the process and its server with it.
    EXPECT_TRUE(wait_until(std::chrono::seconds(10), [&] { return !health_answers(port); }))
        << "/health still answers after the stop";
    EXPECT_FALSE(fs::exists(exe.parent_path() / "logs" / "service_error.log"))
        << read_file(exe.parent_path() / "logs" / "service_error.log");
}

}  // namespace
}  // namespace vellora::testing
