// The service program under the Service Control Manager, or in a console when
// started by hand.
#include <winsock2.h>
#include <windows.h>

#include "platform/service_host.h"

#include <atomic>
#include <cstdio>
#include <system_error>
#include <thread>

#include "platform/windows/wide_string.h"

namespace vellora::platform {

std::filesystem::path install_directory() { return L"C:\\Program Files\\Vellora"; }

void ignore_broken_pipes() noexcept {}  // Winsock raises no signal

void set_listen_socket_options(std::uintptr_t socket) noexcept {
    const BOOL yes = TRUE;
    setsockopt(static_cast<SOCKET>(socket), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes),
               sizeof yes);
}

std::string last_socket_error() {
    const int err = WSAGetLastError();
    switch (err) {
        case 0: return {};
        case WSAEADDRINUSE: return "adresse déjà utilisée";
        case WSAEADDRNOTAVAIL: return "adresse non disponible sur cette machine";
        case WSAEACCES: return "permission refusée";
        default: break;
    }
    wchar_t* buffer = nullptr;
    const DWORD n =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, static_cast<DWORD>(err), 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    std::string text = n > 0 ? narrow(std::wstring_view(buffer, n)) : "erreur " + std::to_string(err);
    if (buffer != nullptr) LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text;
}

namespace {

// The SCM's callbacks take no context, so the service's state is process-wide.
// The status handle is written once by the service-main thread before any
// status is sent and before the SCM can call the control handler.
SERVICE_STATUS_HANDLE g_status_handle = nullptr;
HANDLE g_stop_event = nullptr;  // manual reset, set once by the control handler
const ServiceHostCallbacks* g_callbacks = nullptr;
// Set by the server thread when the server could not start, before it sets the stop event.
std::atomic<bool> g_start_failed{false};
// The service-specific exit code of a failed start: the service manager's
// recovery actions (sc failure, with sc failureflag 1) then apply.
constexpr DWORD START_FAILED = 1;
std::filesystem::path g_program_dir;
std::wstring g_service_name;

void _report_status(DWORD state, DWORD exit_code = NO_ERROR, DWORD wait_hint = 0, DWORD specific_code = 0) {
    if (g_status_handle == nullptr) return;
    SERVICE_STATUS status{};
    status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    status.dwCurrentState = state;
    status.dwControlsAccepted = state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP : 0;
    status.dwWin32ExitCode = exit_code;
    status.dwServiceSpecificExitCode = specific_code;
    status.dwCheckPoint = 0;
    status.dwWaitHint = wait_hint;
    SetServiceStatus(g_status_handle, &status);
}

void WINAPI _ctrl_handler(DWORD control) {
    // SHUTDOWN is not declared as accepted, but is honoured if it comes.
    if (control == SERVICE_CONTROL_STOP || control == SERVICE_CONTROL_SHUTDOWN) {
        _report_status(SERVICE_STOP_PENDING, NO_ERROR, 5000);
        SetEvent(g_stop_event);
    }
}

void WINAPI _service_main(DWORD argc, LPWSTR* argv) {
    const std::wstring name = argc > 0 && argv != nullptr && argv[0] != nullptr ? argv[0] : g_service_name;
    g_status_handle = RegisterServiceCtrlHandlerW(name.c_str(), _ctrl_handler);
    if (g_status_handle == nullptr) {
        g_callbacks->log_error("RegisterServiceCtrlHandlerW a echoue");
        return;
    }
    _report_status(SERVICE_START_PENDING, NO_ERROR, 15000);
    // The SCM starts services in the system folder; relative paths (home page,
    // logo files) must resolve against the program folder.
    std::error_code ec;
    std::filesystem::current_path(g_program_dir, ec);
    // Running only once the server listens: the installer and the service
    // manager are told the truth. A server that cannot start stops the
    // service with an error instead of leaving it "running" with no API.
    std::thread([] {
        const bool served = g_callbacks->run_server([] { _report_status(SERVICE_RUNNING); });
        if (!served) {
            g_start_failed = true;
            SetEvent(g_stop_event);
        }
    }).detach();
    WaitForSingleObject(g_stop_event, INFINITE);
    if (g_start_failed)
        _report_status(SERVICE_STOPPED, ERROR_SERVICE_SPECIFIC_ERROR, 0, START_FAILED);
    else
        _report_status(SERVICE_STOPPED, NO_ERROR, 0);
}

// Blocks for the service's whole life when the SCM started the program;
// fails at once when it was started by hand.
bool _start_as_service() {
    SERVICE_TABLE_ENTRYW table[] = {
        {g_service_name.data(), _service_main},
        {nullptr, nullptr},
    };
    return StartServiceCtrlDispatcherW(table) != FALSE;
}

BOOL WINAPI _console_ctrl_handler(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            std::fputs("\n[Vellora] Arret.\n", stdout);
            std::fflush(stdout);
            ExitProcess(0);
        default: return FALSE;
    }
}

int _run_console(const std::filesystem::path& program_dir, const ServiceHostCallbacks& callbacks) {
    // Fixed text: it names plain HTTP and 5789 whatever the settings say.
    std::fputs(
        "[Vellora] Demarrage en mode console...\n"
        "[Vellora] API disponible sur http://localhost:5789\n"
        "[Vellora] Appuyez sur Ctrl+C pour arreter.\n"
        "\n",
        stdout);
    std::fflush(stdout);
    std::error_code ec;
    std::filesystem::current_path(program_dir, ec);
    SetConsoleCtrlHandler(_console_ctrl_handler, TRUE);
    callbacks.run_server({});  // a start failure went to the service error log
    for (;;) Sleep(10000);
}

}  // namespace

int run_service_host(const std::string& service_name, const std::filesystem::path& program_dir,
                     const ServiceHostCallbacks& callbacks) {
    g_callbacks = &callbacks;
    g_program_dir = program_dir;
    g_service_name = widen(service_name);
    g_stop_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (_start_as_service()) {
        // The service has stopped: end now, taking the server thread and any
        // request in progress with the process.
        std::fflush(nullptr);
        ExitProcess(0);
    }
    return _run_console(program_dir, callbacks);
}

}  // namespace vellora::platform
