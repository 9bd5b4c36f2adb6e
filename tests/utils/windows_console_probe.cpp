// Started by windows_console_test.cpp. Sets the settings module up (which
// switches the console to UTF-8), logs one accented line and reports through
// its exit status what it found: 1 = the console shows UTF-8, 2 = it has a
// standard output.
//
// With "--terminal" it first plays the terminal: a program started under a
// pseudo console gets no standard handles from Wine, so this copy opens the
// console's and starts a second copy with them, as cmd.exe would.
#include <windows.h>

#include <cstring>

#include "platform/console.h"
#include "utils/log.h"

namespace {

int start_with_console_handles() {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    auto open = [&](const wchar_t* name) {
        return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                           OPEN_EXISTING, 0, nullptr);
    };
    HANDLE in = open(L"CONIN$");
    HANDLE out = open(L"CONOUT$");
    if (in == INVALID_HANDLE_VALUE || out == INVALID_HANDLE_VALUE) return 100;

    wchar_t exe[MAX_PATH];
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = out;
    PROCESS_INFORMATION process{};
    DWORD status = 101;
    if (CreateProcessW(exe, nullptr, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        WaitForSingleObject(process.hProcess, INFINITE);
        GetExitCodeProcess(process.hProcess, &status);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
    CloseHandle(in);
    CloseHandle(out);
    return static_cast<int>(status);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--terminal") == 0) return start_with_console_handles();
    vellora::logger().info("Sonde console: Été à la caisse");
    int status = 0;
    if (GetConsoleOutputCP() == CP_UTF8) status |= 1;
    if (vellora::platform::has_standard_output()) status |= 2;
    return status;
}
