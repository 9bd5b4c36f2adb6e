// The console of a Windows program: switched to UTF-8 when there is one (the
// log's accents must show), harmless when there is none (a service). The
// probe program runs under a pseudo console, which needs no window, so this
// works under Wine without a display.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/windows/wide_string.h"
#include "support/temp_dir.h"
#include "utils/paths.h"

namespace vellora {
namespace {

namespace fs = std::filesystem;

constexpr DWORD kProbeTimeoutMs = 60'000;

struct ProbeRun {
    DWORD status = 0xFFFFFFFF;
    std::string screen;  // what the pseudo console showed, without control sequences
    std::string log;     // the probe's daily log file
};

// Drops terminal control sequences and line ends, and turns cursor-forward
// moves back into the spaces they stand for.
std::string visible_text(const std::string& vt) {
    std::string out;
    for (size_t i = 0; i < vt.size(); ++i) {
        const char c = vt[i];
        if (c == '\x1b' && i + 1 < vt.size() && vt[i + 1] == '[') {
            size_t j = i + 2;
            while (j < vt.size() && !(vt[j] >= '@' && vt[j] <= '~')) ++j;
            if (j < vt.size() && vt[j] == 'C') {
                const std::string count = vt.substr(i + 2, j - i - 2);
                out.append(count.empty() ? 1 : std::stoul(count), ' ');
            }
            i = j;
        } else if (c == '\x1b' && i + 1 < vt.size() && vt[i + 1] == ']') {
            size_t j = vt.find('\a', i);
            i = j == std::string::npos ? vt.size() : j;
        } else if (c != '\r' && c != '\n' && c != '\x1b') {
            out += c;
        }
    }
    return out;
}

// Runs the probe beside this test program with its own data folder, either
// under a pseudo console or detached with no standard handles at all, the way
// the Service Control Manager starts a service.
ProbeRun run_probe(bool with_console) {
    testing::TempDir data("vellora-probe");
    const auto saved = platform::get_environment_variable("PROGRAMDATA");
    platform::set_environment_variable("PROGRAMDATA", path_to_utf8(data.path()));

    std::wstring exe = platform::widen(platform::executable_directory()) + L"\\windows_console_probe.exe";
    std::wstring command_line = L"\"" + exe + L"\"" + (with_console ? L" --terminal" : L"");
    ProbeRun run;

    HANDLE in_read = nullptr, in_write = nullptr, out_read = nullptr, out_write = nullptr;
    HPCON console = nullptr;
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    struct Drain {
        HANDLE pipe = nullptr;
        std::string text;
    } drain;
    HANDLE reader = nullptr;
    std::vector<char> attributes;
    DWORD flags = 0;
    if (with_console) {
        EXPECT_TRUE(CreatePipe(&in_read, &in_write, nullptr, 0));
        EXPECT_TRUE(CreatePipe(&out_read, &out_write, nullptr, 0));
        EXPECT_EQ(CreatePseudoConsole(COORD{300, 40}, in_read, out_write, 0, &console), S_OK);
        CloseHandle(in_read);
        CloseHandle(out_write);
        drain.pipe = out_read;
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        attributes.resize(size);
        startup.lpAttributeList = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
        InitializeProcThreadAttributeList(startup.lpAttributeList, 1, 0, &size);
        UpdateProcThreadAttribute(startup.lpAttributeList, 0, PROC_THREAD_ATTRIBUTE_PSEUDOCONSOLE, console,
                                  sizeof console, nullptr, nullptr);
        flags = EXTENDED_STARTUPINFO_PRESENT;
        reader = CreateThread(
            nullptr, 0,
            [](void* arg) -> DWORD {
                auto* d = static_cast<Drain*>(arg);
                char buffer[4096];
                DWORD n = 0;
                while (ReadFile(d->pipe, buffer, sizeof buffer, &n, nullptr) && n > 0) d->text.append(buffer, n);
                return 0;
            },
            &drain, 0, nullptr);
    } else {
        flags = DETACHED_PROCESS;
    }

    PROCESS_INFORMATION process{};
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;  // none of this program's handles
    const BOOL started = CreateProcessW(exe.c_str(), command_line.data(), nullptr, nullptr, FALSE, flags, nullptr,
                                        nullptr, &startup.StartupInfo, &process);
    const DWORD create_error = GetLastError();
    EXPECT_TRUE(started) << "CreateProcessW error " << create_error;
    platform::set_environment_variable("PROGRAMDATA", saved);
    if (started) {
        if (WaitForSingleObject(process.hProcess, kProbeTimeoutMs) != WAIT_OBJECT_0) {
            ADD_FAILURE() << "the probe did not end";
            TerminateProcess(process.hProcess, 99);
        }
        GetExitCodeProcess(process.hProcess, &run.status);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
    if (with_console) {
        ClosePseudoConsole(console);  // ends the output pipe, so the reader sees its end
        if (WaitForSingleObject(reader, kProbeTimeoutMs) != WAIT_OBJECT_0) {
            CancelSynchronousIo(reader);
            WaitForSingleObject(reader, INFINITE);
        }
        CloseHandle(reader);
        CloseHandle(out_read);
        CloseHandle(in_write);
        DeleteProcThreadAttributeList(startup.lpAttributeList);
        run.screen = visible_text(drain.text);
    }
    // The probe's only log file, whatever day it started on.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(data.path() / "Vellora" / "logs", ec))
        run.log += testing::read_file(entry.path());
    return run;
}

TEST(WindowsConsole, SwitchedToUtf8SoAccentsShow) {
    const ProbeRun run = run_probe(true);
    EXPECT_EQ(run.status, 3u) << "1 = UTF-8 console, 2 = standard output";
    EXPECT_NE(run.screen.find(" - INFO - Sonde console: Été à la caisse"), std::string::npos) << run.screen;
    EXPECT_NE(run.log.find(" - INFO - Sonde console: Été à la caisse\n"), std::string::npos) << run.log;
}

TEST(WindowsConsole, NoConsoleAndNoOutputStillLogsToTheFile) {
    const ProbeRun run = run_probe(false);
    EXPECT_EQ(run.status, 0u) << "1 = UTF-8 console, 2 = standard output";
    EXPECT_NE(
        run.log.find(" - INFO - Configuration chargée avec encodage ASCII par défaut pour toutes les imprimantes\n"),
        std::string::npos)
        << run.log;
    EXPECT_NE(run.log.find(" - INFO - Sonde console: Été à la caisse\n"), std::string::npos) << run.log;
}

}  // namespace
}  // namespace vellora
