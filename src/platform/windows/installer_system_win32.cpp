// The installer's machine on Windows: cmd.exe, the registry, shell links,
// WinHTTP and BCrypt, and the file system, all through the wide Win32 calls.
#include "platform/installer_system.h"
#include "platform/sha256.h"

#include <windows.h>
// After windows.h:
#include <bcrypt.h>
#include <objbase.h>
#include <wincrypt.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <winhttp.h>

#include <chrono>
#include <future>
#include <vector>

#include "platform/environment.h"
#include "platform/windows/wide_string.h"
#include "base/hex_text.h"

namespace vellora::platform {

namespace {

// Closes a kernel handle on every path.
class Handle {
public:
    Handle() = default;
    // CreateFileW reports failure with INVALID_HANDLE_VALUE, other calls with null. Both become
    // null here, so one test with operator bool covers them.
    explicit Handle(HANDLE h) : h_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
    ~Handle() { reset(); }
    // The source is left null, so a handle has one owner and is closed once.
    Handle(Handle&& o) noexcept : h_(std::exchange(o.h_, nullptr)) {}
    Handle& operator=(Handle&& o) noexcept {
        // Without this test a handle moved onto itself would be closed first and then lost.
        if (this != &o) {
            reset();
            h_ = std::exchange(o.h_, nullptr);
        }
        return *this;
    }
    void reset() {
        if (h_) CloseHandle(h_);
        h_ = nullptr;
    }
    HANDLE get() const { return h_; }
    // For calls that store a handle through a pointer. It does not close a handle already held, so
    // use it on an empty object.
    HANDLE* out() { return &h_; }
    explicit operator bool() const { return h_ != nullptr; }

private:
    HANDLE h_ = nullptr;
};

// The system's text for a code, without the line end that FormatMessageW adds, so that it fits
// inside a sentence. A code without a text gives its number, as in "erreur 12345".
std::string system_message(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = n && buffer ? std::wstring(buffer, n) : std::wstring();
    // FormatMessageW allocated this buffer itself, and such a buffer is released with LocalFree.
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
    return text.empty() ? "erreur " + std::to_string(code) : narrow(text);
}

// "[WinError 32] <message>: '<path>'", the form the steps log.
[[noreturn]] void fail(DWORD code, const std::string& path = {}) {
    std::string text = "[WinError " + std::to_string(code) + "] " + system_message(code);
    if (!path.empty()) text += ": '" + path + "'";
    throw InstallerSystemError(text);
}

[[noreturn]] void fail_hresult(const char* what, HRESULT hr) {
    // The system's message table covers COM codes too, so an HRESULT can go through system_message
    // like a Win32 code.
    throw InstallerSystemError(std::string(what) + " : " + system_message(static_cast<DWORD>(hr)));
}

bool valid_utf8(const std::string& s) {
    // With no output buffer the call only measures, and MB_ERR_INVALID_CHARS makes it return 0 on
    // malformed bytes. Empty text is handled apart because the call rejects a length of 0.
    return s.empty() || MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s.data(), static_cast<int>(s.size()),
                                            nullptr, 0) > 0;
}

// Windows tools write in the console's OEM code page, mkcert in UTF-8.
std::string to_utf8(const std::string& bytes) {
    // UTF-8 must be tried first: OEM decoding accepts almost anything and would garble it. In code
    // page 850 "é" is the single byte 0x82, which is not valid UTF-8, so it goes on to the OEM
    // step.
    if (valid_utf8(bytes)) return bytes;
    // The first call counts the characters, the second one fills the string.
    const int n = MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), n);
    return narrow(wide);
}

std::wstring cmd_exe() {
    wchar_t dir[MAX_PATH];
    // The full path is used so that no other cmd.exe in the current folder or on the PATH is
    // started. The fixed folder serves only when the system call fails.
    const UINT n = GetSystemDirectoryW(dir, MAX_PATH);
    return (n ? std::wstring(dir, n) : std::wstring(L"C:\\Windows\\System32")) + L"\\cmd.exe";
}

// cmd.exe /s /c "line": /s makes cmd drop exactly the outer pair of quotes,
// so the line reaches it unchanged whatever quotes it holds.
std::wstring shell_line(const std::string& command_line) { return L"cmd.exe /d /s /c \"" + widen(command_line) + L"\""; }

Handle open_nul() {
    // The TRUE makes the handle inheritable; otherwise a child could not use it as a standard
    // stream.
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    return Handle(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                              OPEN_EXISTING, 0, nullptr));
}

// Reads a pipe to its end on its own thread, so neither pipe can fill up
// and stall the command.
std::future<std::string> drain(Handle read_end) {
    // launch::async is needed: a deferred task would read nothing until get(), the command could
    // stall on a full pipe, and wait_until would never report ready. The task owns the read end
    // and closes it when it is destroyed.
    return std::async(std::launch::async, [pipe = std::move(read_end)] {
        // The bytes are gathered undecoded, because the edge of a block may fall inside a
        // character; run() converts the whole text. The loop ends when ReadFile fails, which is
        // what happens once the last write end is closed.
        std::string text;
        char buffer[4096];
        DWORD n = 0;
        while (ReadFile(pipe.get(), buffer, sizeof buffer, &n, nullptr) && n > 0) text.append(buffer, n);
        return text;
    });
}

struct Pipe {
    Handle read_end, write_end;
};

Pipe make_pipe() {
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    Pipe p;
    if (!CreatePipe(p.read_end.out(), p.write_end.out(), &inherit, 0)) fail(GetLastError());
    // CreatePipe made both ends inheritable, but the child is to get the write end alone. This end
    // stays private to the reading thread.
    SetHandleInformation(p.read_end.get(), HANDLE_FLAG_INHERIT, 0);
    return p;
}

// Closes the key on every way out, including a throw from fail(). The member is public so that the
// registry calls can store the key straight into it.
class RegistryKey {
public:
    ~RegistryKey() {
        if (key_) RegCloseKey(key_);
    }
    HKEY key_ = nullptr;
};

class ComApartment {
public:
    ComApartment() : hr_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {
        // RPC_E_CHANGED_MODE means that this thread already uses COM in another mode. COM is
        // usable then, so it is not an error.
        if (FAILED(hr_) && hr_ != RPC_E_CHANGED_MODE) fail_hresult("COM", hr_);
    }
    ~ComApartment() {
        // Each successful CoInitializeEx needs its own CoUninitialize, also when COM was already
        // running in the same mode. RPC_E_CHANGED_MODE was not counted and is not undone.
        if (SUCCEEDED(hr_)) CoUninitialize();
    }

private:
    HRESULT hr_;
};

// Holds one COM reference and releases it at the end of its scope. out() does not release an
// earlier pointer, so it is meant for an empty object.
template <class T>
class ComPtr {
public:
    ~ComPtr() {
        if (p_) p_->Release();
    }
    T* operator->() const { return p_; }
    T** out() { return &p_; }
    T* get() const { return p_; }

private:
    T* p_ = nullptr;
};

// COM is started when the object is made and stays up between calls to save(). As this is done per
// thread, the object must be used and destroyed on the thread that created it.
class Win32ShellLinks final : public ShellLinks {
public:
    std::string desktop_folder() override {
        wchar_t* path = nullptr;
        // Every user's desktop: the one who typed the administrator password may not be the one at the till.
        const HRESULT hr = SHGetKnownFolderPath(FOLDERID_PublicDesktop, 0, nullptr, &path);
        std::string out = SUCCEEDED(hr) && path ? narrow(path) : std::string();
        // The path is freed before the failure is reported, so the throw cannot leak it; freeing
        // null does nothing.
        CoTaskMemFree(path);
        if (FAILED(hr)) fail_hresult("dossier Bureau", hr);
        return out;
    }

    void save(const ShortcutSpec& link) override {
        ComPtr<IShellLinkW> shell_link;
        HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                      reinterpret_cast<void**>(shell_link.out()));
        if (FAILED(hr)) fail_hresult("CreateShortCut", hr);
        shell_link->SetPath(widen(link.target).c_str());
        shell_link->SetWorkingDirectory(widen(link.working_directory).c_str());
        shell_link->SetDescription(widen(link.description).c_str());
        // Without an icon of its own the link shows that of its target. The 0 picks the first icon
        // in the file.
        if (!link.icon.empty()) shell_link->SetIconLocation(widen(link.icon).c_str(), 0);
        // The same shell object writes the link file through its IPersistFile interface. One
        // result variable covers both steps, so a failure of either is reported with the link's
        // path.
        ComPtr<IPersistFile> file;
        hr = shell_link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.out()));
        if (SUCCEEDED(hr)) hr = file->Save(widen(link.link_path).c_str(), TRUE);
        if (FAILED(hr)) fail_hresult(link.link_path.c_str(), hr);
    }

private:
    ComApartment apartment_;
};

// WinHTTP handles need WinHttpCloseHandle, not CloseHandle. The users declare session, connection
// and request in this order, so they are closed the other way round.
class InternetHandle {
public:
    explicit InternetHandle(HINTERNET h) : h_(h) {}
    ~InternetHandle() {
        if (h_) WinHttpCloseHandle(h_);
    }
    HINTERNET get() const { return h_; }
    explicit operator bool() const { return h_ != nullptr; }

private:
    HINTERNET h_;
};


// Handles of the Service Control Manager and of a service are closed with CloseServiceHandle, on
// failure paths too.
class ServiceHandle {
public:
    explicit ServiceHandle(SC_HANDLE h) : h_(h) {}
    ~ServiceHandle() {
        if (h_) CloseServiceHandle(h_);
    }
    ServiceHandle(const ServiceHandle&) = delete;
    ServiceHandle& operator=(const ServiceHandle&) = delete;
    SC_HANDLE get() const { return h_; }
    explicit operator bool() const { return h_ != nullptr; }

private:
    SC_HANDLE h_;
};

// The machine's trusted roots (the installer runs elevated).
class RootStore {
public:
    RootStore()
        : store_(CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0,
                               CERT_SYSTEM_STORE_LOCAL_MACHINE | CERT_STORE_OPEN_EXISTING_FLAG, L"Root")) {
        // After this test store_ is never null, so the destructor closes it without checking. The
        // flag above makes a missing store an error instead of creating one.
        if (!store_) fail(GetLastError());
    }
    ~RootStore() { CertCloseStore(store_, 0); }
    RootStore(const RootStore&) = delete;
    RootStore& operator=(const RootStore&) = delete;
    HCERTSTORE get() const { return store_; }

private:
    HCERTSTORE store_;
};

// Write sharing lets a file be read while another program still has it open for writing, such as a
// log. The Handle returned is never empty: a failure throws with the path.
Handle open_for_read(const std::string& path) {
    Handle file(CreateFileW(widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) fail(GetLastError(), path);
    return file;
}

void write_all(HANDLE file, const char* data, std::size_t size, const std::string& path) {
    while (size > 0) {
        DWORD written = 0;
        // WriteFile takes a 32-bit size, so the data goes in pieces of at most 1 MiB: 2.5 MiB
        // takes three calls when each is written whole. The loop moves on by what was really
        // written.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 20));
        if (!WriteFile(file, data, chunk, &written, nullptr)) fail(GetLastError(), path);
        data += written;
        size -= written;
    }
}

// Deletes what it can below path, then path; remembers the first failure.
void remove_below(const std::wstring& path, DWORD& first_error, std::wstring& first_path) {
    // Must be called right after the failed call, as it reads GetLastError. Only the first failure
    // is kept, because later ones are often its consequence: one locked file also makes the
    // removal of every folder above it fail.
    auto note = [&](const std::wstring& p) {
        if (!first_error) {
            first_error = GetLastError();
            first_path = p;
        }
    };
    WIN32_FIND_DATAW entry;
    // When the folder cannot be listed, the code goes straight to removing it, and that call
    // records the error. A path that does not exist is therefore reported too.
    HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..") continue;
            const std::wstring child = path + L"\\" + name;
            // DeleteFileW refuses a read-only file, so the attribute is taken off first.
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
                SetFileAttributesW(child.c_str(), entry.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY);
            // A folder that is a reparse point, such as a junction, is not entered: its contents
            // live elsewhere and must survive. The next branch removes just the link.
            if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                !(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
                remove_below(child, first_error, first_path);
            } else if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                if (!RemoveDirectoryW(child.c_str())) note(child);
            } else if (!DeleteFileW(child.c_str())) {
                note(child);
            }
        } while (FindNextFileW(find, &entry));
        // Closed before the folder is removed, since an open search handle would keep the folder
        // in place.
        FindClose(find);
    }
    if (!RemoveDirectoryW(path.c_str())) note(path);
}

class Win32InstallerSystem final : public InstallerSystem {
public:
    // Runs a line through cmd.exe and returns its exit code with both outputs in UTF-8. A time-out
    // is an ordinary result with exit code 1 and a message; only a command that could not be
    // started throws.
    CommandResult run(const std::string& command_line, int timeout_seconds) override {
        Pipe out = make_pipe();
        Pipe err = make_pipe();
        // Input comes from NUL, so a command that asks a question sees the end of its input
        // instead of waiting for a key.
        Handle nul = open_nul();
        STARTUPINFOW si{};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = nul.get();
        si.hStdOutput = out.write_end.get();
        si.hStdError = err.write_end.get();

        // The job holds the shell and everything it starts, so a time-out
        // stops the whole tree. A command that ends in time keeps whatever
        // it started on purpose (Wine starts its service manager that way).
        Handle job(CreateJobObjectW(nullptr, nullptr));
        if (!job) fail(GetLastError());

        // CreateProcessW may write into the command line, so it needs a buffer of its own that can
        // be changed.
        std::wstring line = shell_line(command_line);
        PROCESS_INFORMATION pi{};
        // Started suspended so that the shell is put into the job before it can start anything; a
        // child started earlier would stay outside and outlive the time-out. Inheritance is on, or
        // the pipe ends would not reach the shell.
        if (!CreateProcessW(cmd_exe().c_str(), line.data(), nullptr, nullptr, TRUE,
                            CREATE_NO_WINDOW | CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr, &si,
                            &pi))
            fail(GetLastError(), "cmd.exe");
        Handle process(pi.hProcess);
        Handle thread(pi.hThread);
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
        // The shell's wait and both drains share one time limit. With 30 s allowed and a shell
        // that ends after 10, about 20 s remain for the outputs to close.
        bool in_time = WaitForSingleObject(process.get(), static_cast<DWORD>(timeout_seconds) * 1000) == WAIT_OBJECT_0;
        in_time = in_time && output.wait_until(deadline) == std::future_status::ready &&
                  error.wait_until(deadline) == std::future_status::ready;
        if (!in_time) {
            // Ending the job closes the write ends its processes held, which lets both readers
            // finish. The output gathered so far is dropped.
            TerminateJobObject(job.get(), 1);
            output.wait();
            error.wait();
            return {1, "", "Commande expiree apres " + std::to_string(timeout_seconds) + "s"};
        }
        // Starts at 1, so that an exit code that cannot be read counts as a failure.
        DWORD exit_code = 1;
        GetExitCodeProcess(process.get(), &exit_code);
        // Both readers are known to be done here, so get() does not block.
        return {static_cast<int>(exit_code), to_utf8(output.get()), to_utf8(error.get())};
    }

    // Starts a line and returns at once. No job and no pipes are used: nothing here ends the
    // program or reads what it prints, so its three streams go to NUL.
    void start_detached(const std::string& command_line) override {
        Handle nul = open_nul();
        STARTUPINFOW si{};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = si.hStdOutput = si.hStdError = nul.get();
        std::wstring line = shell_line(command_line);
        PROCESS_INFORMATION pi{};
        if (!CreateProcessW(cmd_exe().c_str(), line.data(), nullptr, nullptr, TRUE,
                            CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr, &si, &pi))
            fail(GetLastError(), "cmd.exe");
        // Closing these handles gives up this process's hold on the program but does not stop it.
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }

    void sleep_seconds(int seconds) override { Sleep(static_cast<DWORD>(seconds) * 1000); }

    bool is_admin() override { return IsUserAnAdmin() != FALSE; }

    void relaunch_elevated(const std::string& parameters) override {
        wchar_t self[32768];
        const DWORD n = GetModuleFileNameW(nullptr, self, 32768);
        // 0 is a failure and 32768 means that the path was cut; nothing is started in either case.
        if (n == 0 || n >= 32768) return;
        const std::wstring wide = widen(parameters);
        // The "runas" verb makes Windows ask for elevation. This process is not ended here, so
        // that is up to the caller.
        ShellExecuteW(nullptr, L"runas", self, wide.empty() ? nullptr : wide.c_str(), nullptr, SW_SHOWNORMAL);
    }

    std::string short_path_name(const std::string& path) override {
        wchar_t buffer[512];
        const DWORD n = GetShortPathNameW(widen(path).c_str(), buffer, 512);
        // When the buffer is too small, n is the size needed and the buffer holds no usable name.
        // That case and a failed call, for example on a missing path, both give an empty string.
        return n > 0 && n < 512 ? narrow(std::wstring_view(buffer, n)) : std::string();
    }

    std::optional<std::string> environment(const std::string& name) override { return get_environment_variable(name); }

    void set_working_directory(const std::string& path) override {
        // The working folder belongs to the whole process: relative paths and the commands started
        // later by run() and start_detached() follow it.
        if (!SetCurrentDirectoryW(widen(path).c_str())) fail(GetLastError(), path);
    }

    void set_registry_strings(const std::string& key_path,
                              const std::vector<std::pair<std::string, std::string>>& values) override {
        RegistryKey key;
        // Opens the key or creates it with its missing parents. KEY_WOW64_64KEY selects the 64-bit
        // view, so even a 32-bit process does not end up under WOW6432Node.
        LSTATUS status = RegCreateKeyExW(HKEY_LOCAL_MACHINE, widen(key_path).c_str(), 0, nullptr, 0,
                                         KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr, &key.key_, nullptr);
        if (status != ERROR_SUCCESS) fail(static_cast<DWORD>(status));
        for (const auto& [name, value] : values) {
            const std::wstring data = widen(value);
            // The size is in bytes and includes the terminating zero: "abc" gives (3 + 1) * 2 = 8.
            // If one value fails, those written before it stay.
            status = RegSetValueExW(key.key_, widen(name).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                                    static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
            if (status != ERROR_SUCCESS) fail(static_cast<DWORD>(status));
        }
    }

    void reconfigure_service(const std::string& name, const std::string& image_path,
                             const std::string& display_name) override {
        ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
        if (!manager) fail(GetLastError());
        ServiceHandle service(OpenServiceW(manager.get(), widen(name).c_str(), SERVICE_CHANGE_CONFIG));
        if (!service) fail(GetLastError());
        // SERVICE_NO_CHANGE keeps the error control, and the three nulls keep the load group, tag
        // and dependencies. A running service is not restarted; the new program path counts from
        // its next start.
        if (!ChangeServiceConfigW(service.get(), SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_NO_CHANGE,
                                  widen(image_path).c_str(), nullptr, nullptr, nullptr, L"LocalSystem", L"",
                                  widen(display_name).c_str()))
            fail(GetLastError());
    }

    std::map<std::string, std::string> registry_strings(const std::string& key_path) override {
        std::map<std::string, std::string> out;
        RegistryKey key;
        LSTATUS status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, widen(key_path).c_str(), 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY,
                                       &key.key_);
        // A missing key gives an empty map, the same as a key that holds no strings.
        if (status == ERROR_FILE_NOT_FOUND) return out;
        if (status != ERROR_SUCCESS) fail(static_cast<DWORD>(status));
        for (DWORD index = 0;; ++index) {
            wchar_t name[256];
            // Set again on each turn because the call overwrites it: it goes in as the buffer size
            // and comes out as the name's length without the zero.
            DWORD name_size = 256;
            DWORD type = 0;
            // Room for 65536 bytes per value; a larger one makes the call fail, and the whole read
            // throws.
            std::vector<BYTE> data(32768 * sizeof(wchar_t));
            DWORD data_size = static_cast<DWORD>(data.size());
            status = RegEnumValueW(key.key_, index, name, &name_size, nullptr, &type, data.data(), &data_size);
            if (status == ERROR_NO_MORE_ITEMS) break;
            if (status != ERROR_SUCCESS) fail(static_cast<DWORD>(status));
            // Just plain strings are wanted. REG_EXPAND_SZ is passed over too.
            if (type != REG_SZ) continue;
            // The registry does not guarantee a terminating zero, so the length comes from
            // data_size, and the zeros that are there are removed afterwards.
            std::wstring text(reinterpret_cast<const wchar_t*>(data.data()), data_size / sizeof(wchar_t));
            while (!text.empty() && text.back() == L'\0') text.pop_back();
            out[narrow(std::wstring_view(name, name_size))] = narrow(text);
        }
        return out;
    }

    void set_registry_dword(const std::string& key_path, const std::string& name, std::uint32_t value) override {
        RegistryKey key;
        LSTATUS status = RegCreateKeyExW(HKEY_LOCAL_MACHINE, widen(key_path).c_str(), 0, nullptr, 0,
                                         KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr, &key.key_, nullptr);
        if (status != ERROR_SUCCESS) fail(static_cast<DWORD>(status));
        const DWORD data = value;
        status = RegSetValueExW(key.key_, widen(name).c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data),
                                sizeof data);
        if (status != ERROR_SUCCESS) fail(static_cast<DWORD>(status));
    }

    std::optional<std::uint32_t> registry_dword(const std::string& key_path, const std::string& name) override {
        DWORD data = 0;
        DWORD size = sizeof data;
        // RRF_SUBKEY_WOW6464KEY reads the same 64-bit view that set_registry_dword writes; without
        // it a 32-bit process could miss the value.
        const LSTATUS status = RegGetValueW(HKEY_LOCAL_MACHINE, widen(key_path).c_str(), widen(name).c_str(),
                                            RRF_RT_REG_DWORD | RRF_SUBKEY_WOW6464KEY, nullptr, &data, &size);
        // A value of another type counts as absent, just like a missing key or value.
        if (status == ERROR_FILE_NOT_FOUND || status == ERROR_UNSUPPORTED_TYPE) return std::nullopt;
        if (status != ERROR_SUCCESS) fail(static_cast<DWORD>(status));
        return data;
    }

    void delete_registry_value(const std::string& key_path, const std::string& name) override {
        RegistryKey key;
        LSTATUS status =
            RegOpenKeyExW(HKEY_LOCAL_MACHINE, widen(key_path).c_str(), 0, KEY_SET_VALUE | KEY_WOW64_64KEY, &key.key_);
        // A missing key, and below a missing value, means the work is already done, so the call
        // can be repeated.
        if (status == ERROR_FILE_NOT_FOUND) return;
        if (status != ERROR_SUCCESS) fail(static_cast<DWORD>(status));
        status = RegDeleteValueW(key.key_, widen(name).c_str());
        if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) fail(static_cast<DWORD>(status));
    }

    void delete_registry_tree(const std::string& key_path) override {
        const LSTATUS status = RegDeleteTreeW(HKEY_LOCAL_MACHINE, widen(key_path).c_str());
        // A tree that is already gone is no error, so an uninstall can be run again.
        if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) fail(static_cast<DWORD>(status));
        RegDeleteKeyExW(HKEY_LOCAL_MACHINE, widen(key_path).c_str(), KEY_WOW64_64KEY, 0);
    }

    std::unique_ptr<ShellLinks> open_shell_links() override { return std::make_unique<Win32ShellLinks>(); }

    std::string add_machine_root_certificate(const std::string& pem_path) override {
        const std::string pem = read_file(pem_path);
        // Decoding takes two calls: the first, without a buffer, gives the size of the binary
        // certificate and the second fills it. The base64 header mode expects the BEGIN and END
        // lines of a PEM file.
        DWORD der_size = 0;
        if (!CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER, nullptr,
                                  &der_size, nullptr, nullptr))
            fail(GetLastError(), pem_path);
        std::vector<BYTE> der(der_size);
        if (!CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER, der.data(),
                                  &der_size, nullptr, nullptr))
            fail(GetLastError(), pem_path);
        // Opened only after the file has been decoded, so an unreadable certificate fails before
        // the store is touched.
        RootStore store;
        PCCERT_CONTEXT added = nullptr;
        // With CERT_STORE_ADD_REPLACE_EXISTING a repeated installation replaces the same
        // certificate instead of failing or adding a second copy.
        if (!CertAddEncodedCertificateToStore(store.get(), X509_ASN_ENCODING, der.data(), der_size,
                                              CERT_STORE_ADD_REPLACE_EXISTING, &added))
            fail(GetLastError(), pem_path);
        // A SHA-1 hash has 20 bytes, so the result has 40 hexadecimal digits. This is the form
        // remove_machine_root_certificate takes back.
        BYTE hash[20];
        DWORD hash_size = sizeof hash;
        const BOOL hashed = CertGetCertificateContextProperty(added, CERT_SHA1_HASH_PROP_ID, hash, &hash_size);
        // Freed before the result is tested, so that the throw below cannot leak it.
        CertFreeCertificateContext(added);
        if (!hashed) fail(GetLastError(), pem_path);
        return hex_lower({reinterpret_cast<const char*>(hash), hash_size});
    }

    void remove_machine_root_certificate(const std::string& thumbprint) override {
        std::vector<BYTE> hash;
        // Two digits make one byte: "0aff" gives 0x0a and 0xff. The text must be plain pairs of
        // hexadecimal digits, without spaces or colons.
        for (std::size_t i = 0; i + 1 < thumbprint.size(); i += 2)
            hash.push_back(static_cast<BYTE>(std::stoi(thumbprint.substr(i, 2), nullptr, 16)));
        CRYPT_HASH_BLOB blob{static_cast<DWORD>(hash.size()), hash.data()};
        RootStore store;
        PCCERT_CONTEXT found =
            CertFindCertificateInStore(store.get(), X509_ASN_ENCODING, 0, CERT_FIND_SHA1_HASH, &blob, nullptr);
        // A certificate that is no longer in the store needs no removal, so this is not an error.
        if (!found) return;
        // CertDeleteCertificateFromStore frees the context, whatever its outcome.
        if (!CertDeleteCertificateFromStore(found)) fail(GetLastError());
    }

    int http_get_status(const std::string& url, int timeout_seconds) override {
        // The caller gets a status or 0 and no exception: a failure thrown on the way counts as
        // "no answer", like the zeros that get_status itself returns.
        try {
            return get_status(url, timeout_seconds);
        } catch (const std::exception&) {
            return 0;
        }
    }

    void download(const std::string& url, const std::string& path) override {
        try {
            // When fetch throws, its file handle is closed before the catch block runs. This
            // matters because the file was opened without sharing and could not be deleted while
            // open. A half-written download thus does not stay at path, nor does a file that was
            // there before.
            fetch(url, path);
        } catch (...) {
            DeleteFileW(widen(path).c_str());
            throw;
        }
    }

    std::string sha256_file(const std::string& path) override {
        Handle file = open_for_read(path);
        try {
            Sha256 digest;
            // Read in pieces of 64 KiB, so the size of the file does not matter for memory.
            std::vector<char> buffer(1 << 16);
            DWORD n = 0;
            while (ReadFile(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &n, nullptr) && n > 0)
                digest.update(std::string_view(buffer.data(), n));
            return digest.hex_digest();
        } catch (const std::runtime_error& e) {
            // Turns a refusal of the hash library into the error type that the other methods
            // throw.
            throw InstallerSystemError(e.what());
        }
    }

    bool exists(const std::string& path) override {
        // True for files and folders alike. Any failure to read the attributes, denied access
        // included, counts as absent.
        return GetFileAttributesW(widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    bool is_directory(const std::string& path) override {
        const DWORD a = GetFileAttributesW(widen(path).c_str());
        // INVALID_FILE_ATTRIBUTES has all its bits set, the directory bit too, so it must be ruled
        // out first.
        return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
    }

    std::string read_file(const std::string& path) override {
        Handle file = open_for_read(path);
        std::string out;
        char buffer[1 << 14];
        DWORD n = 0;
        while (ReadFile(file.get(), buffer, sizeof buffer, &n, nullptr) && n > 0) out.append(buffer, n);
        return out;
    }

    void write_file(const std::string& path, const std::string& bytes) override {
        // CREATE_ALWAYS empties an existing file. Nothing is shared, so no other program can open
        // the file while it is half written.
        Handle file(CreateFileW(widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                nullptr));
        if (!file) fail(GetLastError(), path);
        write_all(file.get(), bytes.data(), bytes.size(), path);
    }

    void append_file(const std::string& path, const std::string& bytes) override {
        // With FILE_APPEND_DATA alone the system puts each write at the end of the file, so no
        // seek is needed. Others may read the file meanwhile, and it is created when missing.
        Handle file(CreateFileW(widen(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) fail(GetLastError(), path);
        write_all(file.get(), bytes.data(), bytes.size(), path);
    }

    std::uint64_t file_size(const std::string& path) override {
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (!GetFileAttributesExW(widen(path).c_str(), GetFileExInfoStandard, &data)) fail(GetLastError(), path);
        // The size comes in two 32-bit halves: a high part of 1 and a low part of 0 make
        // 4294967296 bytes.
        return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    }

    void move_file(const std::string& from, const std::string& to) override {
        // An existing target is not replaced but makes the call fail, and so does a file target on
        // another volume. MOVEFILE_WRITE_THROUGH returns only once the move has reached the disk.
        if (!MoveFileExW(widen(from).c_str(), widen(to).c_str(), MOVEFILE_WRITE_THROUGH)) fail(GetLastError(), from);
    }

    void copy_file(const std::string& from, const std::string& to) override {
        // CopyFileW keeps the last-write time; the access time is set too.
        if (!CopyFileW(widen(from).c_str(), widen(to).c_str(), FALSE)) fail(GetLastError(), to);
        // From here on only the times are at stake: the contents are already copied, so a target
        // that cannot be opened or stamped is passed over. The source must still open, or this
        // throws.
        Handle source = open_for_read(from);
        FILETIME created, accessed, written;
        if (GetFileTime(source.get(), &created, &accessed, &written)) {
            Handle target(CreateFileW(widen(to).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
            // The null leaves the copy's own creation time as it is.
            if (target) SetFileTime(target.get(), nullptr, &accessed, &written);
        }
    }

    void remove_file(const std::string& path) override {
        // Unlike the registry removals, a missing file is an error here.
        if (!DeleteFileW(widen(path).c_str())) fail(GetLastError(), path);
    }

    void remove_tree(const std::string& path) override {
        DWORD first_error = 0;
        std::wstring first_path;
        remove_below(widen(path), first_error, first_path);
        // Thrown only after the whole tree has been tried, so one locked file does not save the
        // rest from deletion.
        if (first_error) fail(first_error, narrow(first_path));
    }

    void create_directories(const std::string& path, bool exist_ok) override {
        const std::wstring wide = widen(path);
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES) {
            // A file in the place of the folder is an error even with exist_ok, which forgives
            // existing folders only.
            if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) fail(ERROR_ALREADY_EXISTS, path);
            if (!exist_ok) fail(ERROR_ALREADY_EXISTS, path);
            return;
        }
        // Missing parents are made first. For C:\A\B the last backslash is at 4, so C:\A is
        // created; there it is at 2, which stops the recursion at the drive. Parents are passed
        // with exist_ok true, or any that exist would fail. Only backslashes separate folders
        // here.
        const auto slash = path.find_last_of('\\');
        if (slash != std::string::npos && slash > 2) create_directories(path.substr(0, slash), true);
        // Another process may have created the folder since the check above, so "already exists"
        // is accepted.
        if (!CreateDirectoryW(wide.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
            fail(GetLastError(), path);
    }

private:
    // /health of this machine: any certificate, no proxy; only whether it answers.
    static int get_status(const std::string& url, int timeout_seconds) {
        std::wstring wide_url = widen(url);
        URL_COMPONENTS parts{};
        parts.dwStructSize = sizeof parts;
        // A length of -1 asks for a pointer into wide_url instead of a copy. The parts are not
        // zero-terminated, so each is read with its length, and wide_url must stay alive and
        // unchanged until then.
        parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength = static_cast<DWORD>(-1);
        if (!WinHttpCrackUrl(wide_url.c_str(), 0, 0, &parts)) return 0;
        const bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
        const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
        const std::wstring object(parts.lpszUrlPath, parts.dwUrlPathLength);
        InternetHandle session(WinHttpOpen(L"Vellora_Setup", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                           WINHTTP_NO_PROXY_BYPASS, 0));
        if (!session) return 0;
        const int ms = timeout_seconds * 1000;
        // The limit holds for name lookup, connecting, sending and receiving one by one, so the
        // call as a whole may take longer than timeout_seconds.
        WinHttpSetTimeouts(session.get(), ms, ms, ms, ms);
        InternetHandle connection(WinHttpConnect(session.get(), host.c_str(), parts.nPort, 0));
        if (!connection) return 0;
        InternetHandle request(WinHttpOpenRequest(connection.get(), L"GET", object.c_str(), nullptr, WINHTTP_NO_REFERER,
                                                  WINHTTP_DEFAULT_ACCEPT_TYPES, secure ? WINHTTP_FLAG_SECURE : 0));
        if (!request) return 0;
        if (secure) {
            // Must be set before the request is sent. Otherwise a self-signed certificate, or one
            // for another name, would make the send fail and the result 0 although the server
            // answers.
            DWORD flags = SECURITY_FLAG_IGNORE_UNKNOWN_CA | SECURITY_FLAG_IGNORE_CERT_CN_INVALID |
                          SECURITY_FLAG_IGNORE_CERT_DATE_INVALID | SECURITY_FLAG_IGNORE_CERT_WRONG_USAGE;
            WinHttpSetOption(request.get(), WINHTTP_OPTION_SECURITY_FLAGS, &flags, sizeof flags);
        }
        if (!WinHttpSendRequest(request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
            !WinHttpReceiveResponse(request.get(), nullptr))
            return 0;
        DWORD status = 0;
        DWORD size = sizeof status;
        // WINHTTP_QUERY_FLAG_NUMBER gives the status as a number instead of text. An error status
        // such as 503 is returned as it is: the server did answer.
        if (!WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, nullptr, &status,
                                 &size, nullptr))
            return 0;
        return static_cast<int>(status);
    }

    static void fetch(const std::string& url, const std::string& path) {
        std::wstring wide_url = widen(url);
        URL_COMPONENTS parts{};
        parts.dwStructSize = sizeof parts;
        parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength = static_cast<DWORD>(-1);
        // Only HTTPS is accepted and, unlike in get_status, no certificate check is relaxed.
        if (!WinHttpCrackUrl(wide_url.c_str(), 0, 0, &parts) || parts.nScheme != INTERNET_SCHEME_HTTPS)
            throw InstallerSystemError("adresse HTTPS invalide : " + url);
        const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
        // The part after the path, such as "?a=1", comes separately and must be joined on again,
        // or the server would get a different request.
        const std::wstring object = std::wstring(parts.lpszUrlPath, parts.dwUrlPathLength) +
                                    std::wstring(parts.lpszExtraInfo, parts.dwExtraInfoLength);
        InternetHandle session(WinHttpOpen(L"Vellora_Setup", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                           WINHTTP_NO_PROXY_BYPASS, 0));
        if (!session) fail(GetLastError());
        // 10 s each for name lookup and connecting, 30 s each for sending and receiving. No limit
        // covers the whole download, so a large file on a slow line can finish.
        WinHttpSetTimeouts(session.get(), 10000, 10000, 30000, 30000);
        InternetHandle connection(WinHttpConnect(session.get(), host.c_str(), parts.nPort, 0));
        if (!connection) fail(GetLastError());
        InternetHandle request(WinHttpOpenRequest(connection.get(), L"GET", object.c_str(), nullptr, WINHTTP_NO_REFERER,
                                                  WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE));
        if (!request) fail(GetLastError());
        if (!WinHttpSendRequest(request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
            !WinHttpReceiveResponse(request.get(), nullptr))
            fail(GetLastError());
        // Stays 0 if the status cannot be read, and the test below then rejects it as well.
        DWORD status = 0;
        DWORD size = sizeof status;
        WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, nullptr, &status,
                            &size, nullptr);
        // Tested before the file is created, so the text of an error page is never written to
        // path.
        if (status != 200) throw InstallerSystemError("HTTP " + std::to_string(status));
        Handle file(CreateFileW(widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                nullptr));
        if (!file) fail(GetLastError(), path);
        std::vector<char> buffer(1 << 16);
        for (;;) {
            DWORD n = 0;
            if (!WinHttpReadData(request.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &n)) fail(GetLastError());
            // A successful read of 0 bytes marks the end of the body.
            if (n == 0) break;
            write_all(file.get(), buffer.data(), n, path);
        }
    }
};

}  // namespace

std::unique_ptr<InstallerSystem> make_system_installer_system() { return std::make_unique<Win32InstallerSystem>(); }

}  // namespace vellora::platform
