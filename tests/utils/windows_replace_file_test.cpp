// Windows: the settings file replaced while another program holds it open
// without delete sharing (an editor, or the service reading it at start).
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>

#include "platform/replace_file.h"
#include "support/temp_dir.h"

namespace vellora {
namespace {

namespace fs = std::filesystem;

TEST(WindowsReplaceFile, AFailedReplaceLeavesTheOldFileWholeAndNoTemporaryFile) {
    testing::TempDir dir;
    const fs::path target = dir.path() / L"printer_config Été.json";
    testing::write_file(target, "ancien");
    const HANDLE held = CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    std::string error;
    const bool replaced = platform::replace_file_atomically(target, "nouveau", error);
    CloseHandle(held);
    EXPECT_FALSE(replaced);
    EXPECT_NE(error.find("remplacement impossible"), std::string::npos) << error;
    EXPECT_EQ(testing::read_file(target), "ancien");
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir.path())) files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1);

    // Once it is released, the replacement goes through.
    EXPECT_TRUE(platform::replace_file_atomically(target, "nouveau", error)) << error;
    EXPECT_EQ(testing::read_file(target), "nouveau");
}

}  // namespace
}  // namespace vellora
