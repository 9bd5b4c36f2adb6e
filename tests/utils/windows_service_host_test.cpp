// The service program started by hand: the Service Control Manager refuses the
// connection at once, so the host falls back to console mode, shows its banner,
// moves into the program folder and starts the server there. The probe's server
// prints where it runs and fails; the host then sleeps until it is ended.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>

#include "platform/environment.h"
#include "platform/windows/wide_string.h"
#include "support/temp_dir.h"
#include "utils/paths.h"

namespace vellora {
namespace {

namespace fs = std::filesystem;

// Wine 8 takes about 10 s to give up on the service control pipe.
constexpr DWORD kMarkerTimeoutMs = 40'000;
constexpr const char* kMarker = "[Sonde] run_server dans ";

// Closes a handle on every path out of the test.
struct Handle {
    HANDLE h = nullptr;
    Handle() = default;
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (h != nullptr && h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
};

struct HostRun {
    std::string output;  // the probe's standard output up to its marker line, "\n" line ends
    bool marker_seen = false;
    bool exited_early = false;
};

// Starts the probe in `start_dir` with `program_dir` as its program folder and
// reads its standard output until the server's line has come in full, then ends it.
HostRun run_host_probe(const fs::path& start_dir, const fs::path& program_dir) {
    HostRun run;
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    Handle out_read, out_write, null_device;
    if (!CreatePipe(&out_read.h, &out_write.h, &inheritable, 0)) {
        ADD_FAILURE() << "CreatePipe error " << GetLastError();
        return run;
    }
    SetHandleInformation(out_read.h, HANDLE_FLAG_INHERIT, 0);  // only the child's end is passed on
    null_device.h = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                OPEN_EXISTING, 0, nullptr);

    const std::wstring exe = platform::widen(platform::executable_directory()) + L"\\windows_service_host_probe.exe";
    std::wstring command_line = L"\"" + exe + L"\" \"" + program_dir.wstring() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = null_device.h;
    startup.hStdOutput = out_write.h;
    startup.hStdError = null_device.h;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(exe.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        start_dir.wstring().c_str(), &startup, &info)) {
        ADD_FAILURE() << "CreateProcessW error " << GetLastError();
        return run;
    }
    Handle process, thread;
    process.h = info.hProcess;
    thread.h = info.hThread;
    CloseHandle(out_write.h);  // the pipe ends when the probe's copy goes
    out_write.h = nullptr;

    // An anonymous pipe has no read time-out: poll what is waiting instead.
    const ULONGLONG deadline = GetTickCount64() + kMarkerTimeoutMs;
    while (GetTickCount64() < deadline) {
        DWORD waiting = 0;
        if (!PeekNamedPipe(out_read.h, nullptr, 0, nullptr, &waiting, nullptr)) {
            run.exited_early = true;  // broken pipe: the probe has gone
            break;
        }
        if (waiting > 0) {
            std::string chunk(waiting, '\0');
            DWORD n = 0;
            if (!ReadFile(out_read.h, chunk.data(), waiting, &n, nullptr)) break;
            for (DWORD i = 0; i < n; ++i)
                if (chunk[i] != '\r') run.output += chunk[i];  // text-mode line ends
            const size_t at = run.output.find(kMarker);
            if (at != std::string::npos && run.output.find('\n', at) != std::string::npos) {
                run.marker_seen = true;
                break;
            }
        } else {
            Sleep(20);
        }
    }

    // The host never returns by itself: it sleeps once the server has failed.
    if (WaitForSingleObject(process.h, 0) == WAIT_OBJECT_0) {
        run.exited_early = true;
    } else {
        TerminateProcess(process.h, 99);
        WaitForSingleObject(process.h, kMarkerTimeoutMs);  // its working directory must be free again
    }
    return run;
}

TEST(WindowsServiceHost, StartedByHandRunsInConsoleModeFromTheProgramFolder) {
    testing::TempDir root("vellora-service-host");
    // A space and an accent, as in "C:\Program Files\..." on a French system.
    const fs::path program_dir = root.path() / path_from_utf8("Programmes é");
    const fs::path start_dir = root.path() / "ailleurs";
    fs::create_directories(program_dir);
    fs::create_directories(start_dir);

    const HostRun run = run_host_probe(start_dir, program_dir);

    ASSERT_TRUE(run.marker_seen) << "exited early: " << run.exited_early << "\noutput:\n" << run.output;
    EXPECT_FALSE(run.exited_early) << "the host must keep running after run_server returns";
    const std::string banner =
        "[Vellora] Demarrage en mode console...\n"
        "[Vellora] API disponible sur http://localhost:5789\n"
        "[Vellora] Appuyez sur Ctrl+C pour arreter.\n"
        "\n";
    // The banner comes first and whole, then the server's own line.
    EXPECT_EQ(run.output.substr(0, run.output.find(kMarker)), banner) << run.output;
    const size_t at = run.output.find(kMarker) + std::string(kMarker).size();
    const std::string cwd = run.output.substr(at, run.output.find('\n', at) - at);
    std::error_code ec;
    EXPECT_TRUE(fs::equivalent(path_from_utf8(cwd), program_dir, ec)) << cwd << " (" << ec.message() << ")";
}

}  // namespace
}  // namespace vellora
