// Windows behaviour of the folder and environment seams: the Windows defaults
// of the data and log folders, and UTF-16 at every Win32 call.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/environment.h"
#include "platform/windows/wide_string.h"
#include "support/temp_dir.h"
#include "utils/config.h"
#include "utils/paths.h"

namespace vellora {
namespace {

namespace fs = std::filesystem;
using platform::narrow;
using platform::widen;

TEST(WideString, ConvertsBothWaysWithoutLoss) {
    const struct {
        std::string utf8;
        std::wstring utf16;
    } cases[] = {
        {"", L""},
        {"Données Été", L"Donn\u00e9es \u00c9t\u00e9"},
        {"€ Ω 日本", L"\u20ac \u03a9 \u65e5\u672c"},
        {"\xF0\x9F\x98\x80", L"\xD83D\xDE00"},  // outside the BMP: a surrogate pair
        {std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(widen(c.utf8), c.utf16);
        EXPECT_EQ(narrow(c.utf16), c.utf8);
    }
    // A broken byte costs one replacement character, not the whole text.
    EXPECT_EQ(widen("caf\xC3"), L"caf\uFFFD");
}

// Saves the three folder variables and the working folder, and puts them back.
class WindowsFolders : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"PROGRAMDATA", "LOCALAPPDATA", "TEMP"})
            saved_.emplace_back(name, platform::get_environment_variable(name));
        old_cwd_ = fs::current_path();
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) platform::set_environment_variable(name, value);
        fs::current_path(old_cwd_);
    }
    // Straight through Win32 with UTF-16 literals, independent of the seam under test.
    static void set_raw(const wchar_t* name, const wchar_t* value) { SetEnvironmentVariableW(name, value); }

    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
    fs::path old_cwd_;
    testing::TempDir dir_{"vellora-folders"};  // removed after the working folder is restored
};

TEST_F(WindowsFolders, EnvironmentValuesComeBackAsUtf8) {
    set_raw(L"VELLORA_TEST_VALUE", L"C:\\Donn\u00e9es \u00c9t\u00e9\\\u65e5\u672c");
    EXPECT_EQ(platform::get_environment_variable("VELLORA_TEST_VALUE"), "C:\\Données Été\\日本");
    // Longer than any first guess of a buffer size.
    const std::wstring long_value(5000, L'\u00e9');
    set_raw(L"VELLORA_TEST_VALUE", long_value.c_str());
    EXPECT_EQ(platform::get_environment_variable("VELLORA_TEST_VALUE"), narrow(long_value));

    platform::set_environment_variable("VELLORA_TEST_VALUE", "Été");
    wchar_t raw[16] = {};
    EXPECT_EQ(GetEnvironmentVariableW(L"VELLORA_TEST_VALUE", raw, 16), 3u);
    EXPECT_EQ(std::wstring(raw), L"\u00c9t\u00e9");

    platform::set_environment_variable("VELLORA_TEST_VALUE", std::nullopt);
    EXPECT_EQ(platform::get_environment_variable("VELLORA_TEST_VALUE"), std::nullopt);
}

TEST_F(WindowsFolders, DataAndLogFoldersFollowTheVariablesWithWindowsDefaults) {
    const struct {
        const char* name;
        const wchar_t* programdata;  // nullptr: unset
        const wchar_t* localappdata;
        const wchar_t* temp;
        std::wstring data_dir;
        std::wstring second_log_dir;
        std::wstring third_log_dir;
    } cases[] = {
        {"all set", L"D:\\Donn\u00e9es \u00c9t\u00e9", L"E:\\Local", L"F:\\Temp",
         L"D:\\Donn\u00e9es \u00c9t\u00e9\\Vellora", L"E:\\Local\\Vellora\\logs", L"F:\\Temp\\Vellora\\logs"},
        {"none set", nullptr, nullptr, nullptr, L"C:\\ProgramData\\Vellora", L"Vellora\\logs", L"Vellora\\logs"},
        {"only TEMP unset", L"C:\\PD", L"E:\\\u00c9t\u00e9", nullptr, L"C:\\PD\\Vellora",
         L"E:\\\u00c9t\u00e9\\Vellora\\logs", L"Vellora\\logs"},
        {"only LOCALAPPDATA unset", nullptr, nullptr, L"F:\\T", L"C:\\ProgramData\\Vellora", L"Vellora\\logs",
         L"F:\\T\\Vellora\\logs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        set_raw(L"PROGRAMDATA", c.programdata);
        set_raw(L"LOCALAPPDATA", c.localappdata);
        set_raw(L"TEMP", c.temp);
        const fs::path data_dir = resolve_data_dir();
        EXPECT_EQ(data_dir.wstring(), c.data_dir);
        const auto candidates = log_dir_candidates(data_dir / "logs");
        ASSERT_EQ(candidates.size(), 3u);
        EXPECT_EQ(candidates[0].wstring(), c.data_dir + L"\\logs");
        EXPECT_EQ(candidates[1].wstring(), c.second_log_dir);
        EXPECT_EQ(candidates[2].wstring(), c.third_log_dir);
    }
}

TEST_F(WindowsFolders, UnsetLocalAppDataLogsUnderTheWorkingDirectory) {
    // The data folder's logs cannot be made: a file stands where its parent should be.
    testing::write_file(dir_.path() / "occupied", "");
    platform::set_environment_variable("PROGRAMDATA", path_to_utf8(dir_.path() / "occupied"));
    platform::set_environment_variable("LOCALAPPDATA", std::nullopt);
    fs::current_path(dir_.path());

    EXPECT_EQ(_resolve_log_dir(), fs::path("Vellora\\logs"));
    EXPECT_TRUE(fs::is_directory(dir_.path() / "Vellora" / "logs"));
}

}  // namespace
}  // namespace vellora
