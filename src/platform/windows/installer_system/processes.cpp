// Commands through cmd.exe with both pipes captured and a time-out that stops
// the whole process tree; elevation; the environment commands inherit.
#include <windows.h>
// After windows.h:
#include <shellapi.h>
#include <shlobj.h>

#include <chrono>
#include <future>

#include "platform/environment.h"
#include "platform/windows/installer_system/failure.h"
#include "platform/windows/installer_system/win32_facilities.h"
#include "platform/windows/owned_handle.h"
#include "platform/windows/wide_string.h"

namespace vellora::platform::installer_win32 {

namespace {

bool valid_utf8(const std::string& s) {
    return s.empty() ||
           MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s.data(), static_cast<int>(s.size()), nullptr, 0) > 0;
}

// Windows tools write in the console's OEM code page, mkcert in UTF-8.
std::string to_utf8(const std::string& bytes) {
    if (valid_utf8(bytes)) return bytes;
    const int n = MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), n);
    return narrow(wide);
}

std::wstring cmd_exe() {
    wchar_t dir[MAX_PATH];
    const UINT n = GetSystemDirectoryW(dir, MAX_PATH);
    return (n ? std::wstring(dir, n) : std::wstring(L"C:\\Windows\\System32")) + L"\\cmd.exe";
}

// cmd.exe /s /c "line": /s makes cmd drop exactly the outer pair of quotes,
// so the line reaches it unchanged whatever quotes it holds.
std::wstring shell_line(const std::string& command_line) {
    return L"cmd.exe /d /s /c \"" + widen(command_line) + L"\"";
}

KernelHandle open_nul() {
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    return KernelHandle(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                    OPEN_EXISTING, 0, nullptr));
}

// Reads a pipe to its end on its own thread, so neither pipe can fill up
// and stall the command.
std::future<std::string> drain(KernelHandle read_end) {
    return std::async(std::launch::async, [pipe = std::move(read_end)] {
        std::string text;
        char buffer[4096];
        DWORD n = 0;
        while (ReadFile(pipe.get(), buffer, sizeof buffer, &n, nullptr) && n > 0) text.append(buffer, n);
        return text;
    });
}

struct Pipe {
    KernelHandle read_end, write_end;
};

Pipe make_pipe() {
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    Pipe p;
    if (!CreatePipe(p.read_end.out(), p.write_end.out(), &inherit, 0)) fail(GetLastError());
    SetHandleInformation(p.read_end.get(), HANDLE_FLAG_INHERIT, 0);
    return p;
}

class Win32Processes final : public Processes {
public:
    CommandResult run(const std::string& command_line, int timeout_seconds) override {
        Pipe out = make_pipe();
        Pipe err = make_pipe();
        KernelHandle nul = open_nul();
        STARTUPINFOW si{};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = nul.get();
        si.hStdOutput = out.write_end.get();
        si.hStdError = err.write_end.get();

        // The job holds the shell and everything it starts, so a time-out
        // stops the whole tree. A command that ends in time keeps whatever
        // it started on purpose (Wine starts its service manager that way).
        KernelHandle job(CreateJobObjectW(nullptr, nullptr));
        if (!job) fail(GetLastError());

        std::wstring line = shell_line(command_line);
        PROCESS_INFORMATION pi{};
        if (!CreateProcessW(cmd_exe().c_str(), line.data(), nullptr, nullptr, TRUE,
                            CREATE_NO_WINDOW | CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr, &si,
                            &pi))
            fail(GetLastError(), "cmd.exe");
        KernelHandle process(pi.hProcess);
        KernelHandle thread(pi.hThread);
        AssignProcessToJobObject(job.get(), process.get());
        ResumeThread(thread.get());
        // Only the child holds the write ends now: the drains see the end
        // of the output when the last process of the tree has gone.
        out.write_end.reset();
        err.write_end.reset();
        auto output = drain(std::move(out.read_end));
        auto error = drain(std::move(err.read_end));

        // The output is complete when the last holder of the pipes has gone:
        // the shell, or something it left running, all within the time-out.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
        bool in_time = WaitForSingleObject(process.get(), static_cast<DWORD>(timeout_seconds) * 1000) == WAIT_OBJECT_0;
        in_time = in_time && output.wait_until(deadline) == std::future_status::ready &&
                  error.wait_until(deadline) == std::future_status::ready;
        if (!in_time) {
            TerminateJobObject(job.get(), 1);
            output.wait();
            error.wait();
            return {1, "", "Commande expiree apres " + std::to_string(timeout_seconds) + "s"};
        }
        DWORD exit_code = 1;
        GetExitCodeProcess(process.get(), &exit_code);
        return {static_cast<int>(exit_code), to_utf8(output.get()), to_utf8(error.get())};
    }

    void start_detached(const std::string& command_line) override {
        KernelHandle nul = open_nul();
        STARTUPINFOW si{};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = si.hStdOutput = si.hStdError = nul.get();
        std::wstring line = shell_line(command_line);
        PROCESS_INFORMATION pi{};
        if (!CreateProcessW(cmd_exe().c_str(), line.data(), nullptr, nullptr, TRUE,
                            CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr, &si, &pi))
            fail(GetLastError(), "cmd.exe");
        KernelHandle thread(pi.hThread);
        KernelHandle process(pi.hProcess);
    }

    void sleep_seconds(int seconds) override { Sleep(static_cast<DWORD>(seconds) * 1000); }

    bool is_admin() override { return IsUserAnAdmin() != FALSE; }

    void relaunch_elevated(const std::string& parameters) override {
        wchar_t self[32768];
        const DWORD n = GetModuleFileNameW(nullptr, self, 32768);
        if (n == 0 || n >= 32768) return;
        const std::wstring wide = widen(parameters);
        ShellExecuteW(nullptr, L"runas", self, wide.empty() ? nullptr : wide.c_str(), nullptr, SW_SHOWNORMAL);
    }

    std::optional<std::string> environment(const std::string& name) override { return get_environment_variable(name); }

    void set_working_directory(const std::string& path) override {
        if (!SetCurrentDirectoryW(widen(path).c_str())) fail(GetLastError(), path);
    }
};

}  // namespace

std::unique_ptr<Processes> make_processes() { return std::make_unique<Win32Processes>(); }

}  // namespace vellora::platform::installer_win32
