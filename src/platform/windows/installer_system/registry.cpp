// HKEY_LOCAL_MACHINE in the native 64-bit view, whatever this program's bitness.
#include <windows.h>

#include <vector>

#include "platform/windows/installer_system/failure.h"
#include "platform/windows/installer_system/win32_facilities.h"
#include "platform/windows/owned_handle.h"
#include "platform/windows/wide_string.h"

namespace vellora::platform::installer_win32 {

namespace {

using RegistryKey = OwnedHandle<HKEY, &RegCloseKey>;

void check_status(LSTATUS status) {
    if (status != ERROR_SUCCESS) fail(static_cast<DWORD>(status));
}

RegistryKey create_key(const std::string& key_path) {
    RegistryKey key;
    check_status(RegCreateKeyExW(HKEY_LOCAL_MACHINE, widen(key_path).c_str(), 0, nullptr, 0,
                                 KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr, key.out(), nullptr));
    return key;
}

class Win32Registry final : public Registry {
public:
    std::map<std::string, std::string> strings(const std::string& key_path) override {
        std::map<std::string, std::string> out;
        RegistryKey key;
        LSTATUS status =
            RegOpenKeyExW(HKEY_LOCAL_MACHINE, widen(key_path).c_str(), 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, key.out());
        if (status == ERROR_FILE_NOT_FOUND) return out;
        check_status(status);
        for (DWORD index = 0;; ++index) {
            wchar_t name[256];
            DWORD name_size = 256;
            DWORD type = 0;
            std::vector<BYTE> data(32768 * sizeof(wchar_t));
            DWORD data_size = static_cast<DWORD>(data.size());
            status = RegEnumValueW(key.get(), index, name, &name_size, nullptr, &type, data.data(), &data_size);
            if (status == ERROR_NO_MORE_ITEMS) break;
            check_status(status);
            if (type != REG_SZ) continue;
            std::wstring text(reinterpret_cast<const wchar_t*>(data.data()), data_size / sizeof(wchar_t));
            while (!text.empty() && text.back() == L'\0') text.pop_back();
            out[narrow(std::wstring_view(name, name_size))] = narrow(text);
        }
        return out;
    }

    void set_strings(const std::string& key_path,
                     const std::vector<std::pair<std::string, std::string>>& values) override {
        RegistryKey key = create_key(key_path);
        for (const auto& [name, value] : values) {
            const std::wstring data = widen(value);
            check_status(RegSetValueExW(key.get(), widen(name).c_str(), 0, REG_SZ,
                                        reinterpret_cast<const BYTE*>(data.c_str()),
                                        static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))));
        }
    }

    std::optional<std::uint32_t> dword(const std::string& key_path, const std::string& name) override {
        DWORD data = 0;
        DWORD size = sizeof data;
        const LSTATUS status = RegGetValueW(HKEY_LOCAL_MACHINE, widen(key_path).c_str(), widen(name).c_str(),
                                            RRF_RT_REG_DWORD | RRF_SUBKEY_WOW6464KEY, nullptr, &data, &size);
        if (status == ERROR_FILE_NOT_FOUND || status == ERROR_UNSUPPORTED_TYPE) return std::nullopt;
        check_status(status);
        return data;
    }

    void set_dword(const std::string& key_path, const std::string& name, std::uint32_t value) override {
        RegistryKey key = create_key(key_path);
        const DWORD data = value;
        check_status(RegSetValueExW(key.get(), widen(name).c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data),
                                    sizeof data));
    }

    void delete_value(const std::string& key_path, const std::string& name) override {
        RegistryKey key;
        const LSTATUS status =
            RegOpenKeyExW(HKEY_LOCAL_MACHINE, widen(key_path).c_str(), 0, KEY_SET_VALUE | KEY_WOW64_64KEY, key.out());
        if (status == ERROR_FILE_NOT_FOUND) return;
        check_status(status);
        const LSTATUS deleted = RegDeleteValueW(key.get(), widen(name).c_str());
        if (deleted != ERROR_FILE_NOT_FOUND) check_status(deleted);
    }

    void delete_tree(const std::string& key_path) override {
        const LSTATUS status = RegDeleteTreeW(HKEY_LOCAL_MACHINE, widen(key_path).c_str());
        if (status != ERROR_FILE_NOT_FOUND) check_status(status);
        RegDeleteKeyExW(HKEY_LOCAL_MACHINE, widen(key_path).c_str(), KEY_WOW64_64KEY, 0);
    }
};

}  // namespace

std::unique_ptr<Registry> make_registry() { return std::make_unique<Win32Registry>(); }

}  // namespace vellora::platform::installer_win32
