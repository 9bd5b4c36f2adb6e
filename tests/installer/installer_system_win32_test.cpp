// The installer's Win32 facilities, for real (under Wine here): cmd.exe with
// both pipes and the time-out, the registry, files, links, digests.
#include <gtest/gtest.h>

#include <windows.h>
// After windows.h:
#include <objbase.h>
#include <shobjidl.h>

#include <algorithm>
#include <fstream>

#include "platform/installer_system.h"
#include "platform/windows/owned_handle.h"
#include "platform/windows/wide_string.h"
#include "support/temp_dir.h"
#include "utils/paths.h"

namespace vellora::platform {
namespace {

using vellora::testing::TempDir;

// Folder names reach the installer system and the command lines as UTF-8 strings, so each path
// under the temporary folder is converted here first.
std::string utf8(const std::filesystem::path& p) { return path_to_utf8(p); }

TEST(InstallerSystemWin32, RunCapturesExitCodeAndBothPipes) {
    const auto machine = make_system_installer_system();
    const InstallerSystem sys = machine.system();
    struct Case {
        const char* line;
        int code;
        std::string output, error;
    };
    const Case cases[] = {
        {"echo bonjour", 0, "bonjour\r\n", ""},
        {"echo oups>&2& exit /b 3", 3, "", "oups\r\n"},
        // A line that starts with a quoted program keeps its quotes.
        {"\"C:\\windows\\system32\\cmd.exe\" /c echo entre guillemets", 0, "entre guillemets\r\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const CommandResult r = sys.processes.run(c.line, 30);
        EXPECT_EQ(r.exit_code, c.code);
        EXPECT_EQ(r.output, c.output);
        EXPECT_EQ(r.error, c.error);
    }
    // Far more than a pipe holds, on both pipes at once: neither may stall.
    TempDir dir;
    std::string out_text, err_text;
    for (int i = 1; i <= 3000; ++i) {
        out_text += "ligne de sortie " + std::to_string(i) + "\r\n";
        err_text += "ligne d'erreur " + std::to_string(i) + "\r\n";
    }
    vellora::testing::write_file(dir.path() / "sortie.txt", out_text);
    vellora::testing::write_file(dir.path() / "erreur.txt", err_text);
    const CommandResult big = sys.processes.run(
        "type \"" + utf8(dir.path() / "sortie.txt") + "\" & type \"" + utf8(dir.path() / "erreur.txt") + "\" 1>&2", 60);
    EXPECT_EQ(big.exit_code, 0);
    EXPECT_EQ(big.output, out_text);
    EXPECT_EQ(big.error, err_text);
}

// The shell and what it started are stopped: the grandchild never gets to
// write its file.
TEST(InstallerSystemWin32, TimeOutStopsTheWholeProcessTree) {
    TempDir dir;
    const std::string late = utf8(dir.path() / "tard.txt");
    const auto machine = make_system_installer_system();
    const InstallerSystem sys = machine.system();
    const CommandResult r = sys.processes.run("cmd /c \"ping -n 6 127.0.0.1 >nul & echo tard>" + late + "\"", 1);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(r.error, "Commande expiree apres 1s");
    Sleep(8000);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "tard.txt"));
}

TEST(InstallerSystemWin32, RegistryStringsReadBackWithRegQuery) {
    const auto machine = make_system_installer_system();
    const InstallerSystem sys = machine.system();
    const std::string key = "SOFTWARE\\VelloraTest\\Chrome\\InsecurePrivateNetworkRequestsAllowedForUrls";
    sys.registry.set_strings(key, {{"1", "https://[*.]orvanta.app"}, {"2", "https://orvanta.app"}});
    sys.registry.set_strings(key, {{"2", "https://orvanta.app"}});  // overwriting is no error
    const CommandResult r = sys.processes.run("reg query \"HKLM\\" + key + "\"", 30);
    sys.processes.run("reg delete \"HKLM\\SOFTWARE\\VelloraTest\" /f", 30);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.output.find("REG_SZ"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("https://[*.]orvanta.app"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("https://orvanta.app"), std::string::npos) << r.output;
}

// Reading back, appending at the next index, DWORDs and removal, as the
// policy, installed-programs and uninstall steps use them.
TEST(InstallerSystemWin32, RegistryValuesAreListedChangedAndRemoved) {
    const auto machine = make_system_installer_system();
    const InstallerSystem sys = machine.system();
    const std::string key = "SOFTWARE\\VelloraTest\\Uninstall\\Vellora";
    EXPECT_TRUE(sys.registry.strings(key).empty());
    sys.registry.set_strings(key, {{"1", "https://intranet.example"}, {"DisplayName", "Vellora"}});
    sys.registry.set_dword(key, "NoModify", 1);
    EXPECT_EQ(sys.registry.strings(key),
              (std::map<std::string, std::string>{{"1", "https://intranet.example"}, {"DisplayName", "Vellora"}}));
    const CommandResult dword = sys.processes.run("reg query \"HKLM\\" + key + "\" /v NoModify", 30);
    EXPECT_NE(dword.output.find("0x1"), std::string::npos) << dword.output;
    sys.registry.delete_value(key, "1");
    sys.registry.delete_value(key, "absent");
    EXPECT_EQ(sys.registry.strings(key), (std::map<std::string, std::string>{{"DisplayName", "Vellora"}}));
    sys.registry.delete_tree("SOFTWARE\\VelloraTest");
    sys.registry.delete_tree("SOFTWARE\\VelloraTest");
    EXPECT_TRUE(sys.registry.strings(key).empty());
    EXPECT_NE(sys.processes.run("reg query \"HKLM\\SOFTWARE\\VelloraTest\"", 30).exit_code, 0);
}

TEST(InstallerSystemWin32, NothingListeningGivesStatusZero) {
    const auto machine = make_system_installer_system();
    const InstallerSystem sys = machine.system();
    EXPECT_EQ(sys.web.get_status("http://127.0.0.1:9/health", 2), 0);
    EXPECT_EQ(sys.web.get_status("https://127.0.0.1:9/health", 2), 0);
}

TEST(InstallerSystemWin32, FilesBehaveAsTheStepsExpect) {
    TempDir dir;
    const auto machine = make_system_installer_system();
    const InstallerSystem sys = machine.system();
    const std::string root = utf8(dir.path() / "Program Files" / "Vellora");
    sys.files.create_directories(root + "\\static", true);
    EXPECT_THROW(sys.files.create_directories(root, false), InstallerSystemError);
    EXPECT_NO_THROW(sys.files.create_directories(root, true));

    sys.files.write_file(root + "\\abc.txt", "ab");
    sys.files.append_file(root + "\\abc.txt", "c");
    EXPECT_EQ(sys.files.read_file(root + "\\abc.txt"), "abc");
    EXPECT_EQ(sys.files.file_size(root + "\\abc.txt"), 3u);
    // Moving never replaces: the swap of an upgrade moves the old file out first.
    sys.files.write_file(root + "\\new.txt", "new");
    EXPECT_THROW(sys.files.move_file(root + "\\new.txt", root + "\\abc.txt"), InstallerSystemError);
    sys.files.move_file(root + "\\new.txt", root + "\\moved.txt");
    EXPECT_FALSE(sys.files.exists(root + "\\new.txt"));
    EXPECT_EQ(sys.files.read_file(root + "\\moved.txt"), "new");
    EXPECT_EQ(sys.files.sha256_file(root + "\\abc.txt"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

    // The 8.3 form has no blank; a missing file has none at all.
    const std::string short_form = sys.files.short_path_name(root + "\\abc.txt");
    EXPECT_FALSE(short_form.empty());
    EXPECT_EQ(short_form.find(' '), std::string::npos) << short_form;
    EXPECT_EQ(sys.files.short_path_name(root + "\\absent.exe"), "");

    // Copies keep the last-write time.
    KernelHandle h(
        CreateFileW(widen(root + "\\abc.txt").c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    FILETIME old_time{0x12345600u, 0x01d00000u};
    SetFileTime(h.get(), nullptr, nullptr, &old_time);
    h.reset();
    sys.files.copy_file(root + "\\abc.txt", root + "\\copie.txt");
    EXPECT_EQ(std::filesystem::last_write_time(dir.path() / "Program Files" / "Vellora" / "copie.txt"),
              std::filesystem::last_write_time(dir.path() / "Program Files" / "Vellora" / "abc.txt"));

    // An open program file stops the removal there; the rest goes.
    sys.files.write_file(root + "\\Vellora.exe", "MZ");
    KernelHandle locked(CreateFileW(widen(root + "\\Vellora.exe").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(locked);
    EXPECT_THROW(sys.files.remove_tree(root), InstallerSystemError);
    EXPECT_THROW(sys.files.copy_file(root + "\\abc.txt", root + "\\Vellora.exe"), InstallerSystemError);
    locked.reset();
    EXPECT_TRUE(sys.files.exists(root + "\\Vellora.exe"));
    EXPECT_FALSE(sys.files.exists(root + "\\abc.txt"));
    EXPECT_FALSE(sys.files.exists(root + "\\static"));
    sys.files.remove_tree(root);
    EXPECT_FALSE(sys.files.exists(root));
}

TEST(InstallerSystemWin32, ShortcutReadsBackThroughTheShell) {
    TempDir dir;
    const auto machine = make_system_installer_system();
    const InstallerSystem sys = machine.system();
    const std::string link_path = utf8(dir.path() / "Tavilo Orvanta v1.0.0.lnk");
    const std::string target = utf8(dir.path() / "Vellora_Config.exe");
    const std::string icon = utf8(dir.path() / "icon.ico");
    sys.files.write_file(target, "MZ");
    {
        auto links = sys.shell.open_links();
        EXPECT_FALSE(links->desktop_folder().empty());
        links->save({link_path, target, utf8(dir.path()), "Configurer les imprimantes thermiques", icon});
    }
    ASSERT_TRUE(sys.files.exists(link_path));

    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        ComPtr<IShellLinkW> link;
        ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                               reinterpret_cast<void**>(link.out()))));
        ComPtr<IPersistFile> file;
        link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.out()));
        ASSERT_TRUE(SUCCEEDED(file->Load(widen(link_path).c_str(), STGM_READ)));
        wchar_t text[MAX_PATH];
        int index = -1;
        link->GetPath(text, MAX_PATH, nullptr, 0);
        EXPECT_EQ(narrow(text), target);
        link->GetDescription(text, MAX_PATH);
        EXPECT_EQ(narrow(text), "Configurer les imprimantes thermiques");
        link->GetWorkingDirectory(text, MAX_PATH);
        EXPECT_EQ(narrow(text), utf8(dir.path()));
        link->GetIconLocation(text, MAX_PATH, &index);
        EXPECT_EQ(narrow(text), icon);
    }
    CoUninitialize();
}

TEST(InstallerSystemWin32, FailedDownloadLeavesNoFile) {
    TempDir dir;
    const auto machine = make_system_installer_system();
    const InstallerSystem sys = machine.system();
    const std::string path = utf8(dir.path() / "mkcert.exe");
    EXPECT_THROW(sys.web.download("https://127.0.0.1:9/mkcert.exe", path), InstallerSystemError);
    EXPECT_THROW(sys.web.download("http://127.0.0.1:9/mkcert.exe", path), InstallerSystemError);
    EXPECT_FALSE(sys.files.exists(path));
}

}  // namespace
}  // namespace vellora::platform
