// The payload appended to the installer: packed by tools/pack_payload.py,
// read back by the installer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "installer/payload_archive.h"
#include "support/temp_dir.h"

namespace vellora::installer {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

TEST(PayloadArchive, PackedFilesComeBackByteForByte) {
#ifdef _WIN32
    GTEST_SKIP() << "the packer runs on the build machine (Python), not under Wine";
#else
    TempDir dir;
    write_file(dir.path() / "setup.exe", std::string("MZ\0program", 10));
    fs::create_directories(dir.path() / "payload" / "sub");
    std::string binary;
    for (int i = 0; i < 70000; ++i) binary.push_back(static_cast<char>(i * 31));
    write_file(dir.path() / "payload" / "Vellora.exe", binary);
    write_file(dir.path() / "payload" / "README.md", "# Vellora\n");
    write_file(dir.path() / "payload" / "vide.txt", "");
    write_file(dir.path() / "payload" / "sub" / "ignored.txt", "folders are not packed");
    const std::string command = "python3 " PROJECT_SOURCE_DIR "/tools/pack_payload.py '" +
                                (dir.path() / "setup.exe").string() + "' '" + (dir.path() / "payload").string() +
                                "' '" + (dir.path() / "packed.exe").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(read_file(dir.path() / "packed.exe").substr(0, 10), std::string("MZ\0program", 10));

    fs::create_directories(dir.path() / "out");
    EXPECT_EQ(extract_payload(dir.path() / "packed.exe", dir.path() / "out"),
              (std::vector<std::string>{"README.md", "Vellora.exe", "vide.txt"}));
    EXPECT_EQ(read_file(dir.path() / "out" / "Vellora.exe"), binary);
    EXPECT_EQ(read_file(dir.path() / "out" / "README.md"), "# Vellora\n");
    EXPECT_EQ(read_file(dir.path() / "out" / "vide.txt"), "");
#endif
}

// The trailer written by hand: count, index offset, magic.
std::string trailer(std::uint32_t count, std::uint64_t index_offset) {
    std::string t;
    for (int i = 0; i < 4; ++i) t.push_back(static_cast<char>(count >> (8 * i)));
    for (int i = 0; i < 8; ++i) t.push_back(static_cast<char>(index_offset >> (8 * i)));
    return t + "VLRPAY01";
}

std::string entry(const std::string& name, std::uint64_t offset, std::uint64_t size) {
    std::string e;
    for (int i = 0; i < 4; ++i) e.push_back(static_cast<char>(name.size() >> (8 * i)));
    e += name;
    for (int i = 0; i < 8; ++i) e.push_back(static_cast<char>(offset >> (8 * i)));
    for (int i = 0; i < 8; ++i) e.push_back(static_cast<char>(size >> (8 * i)));
    return e;
}

TEST(PayloadArchive, ProgramWithoutPayloadAndDamagedPayloads) {
    TempDir dir;
    write_file(dir.path() / "plain.exe", "MZ just a program without anything after it");
    EXPECT_TRUE(extract_payload(dir.path() / "plain.exe", dir.path()).empty());

    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::string program = "MZprog";  // 6 bytes, then "data" at 6
    const std::vector<Case> damaged{
        {"index past the end", program + "data" + trailer(1, 999)},
        {"entry past its data", program + "data" + entry("a.txt", 6, 50) + trailer(1, 10)},
        {"index shorter than its count", program + "data" + entry("a.txt", 6, 4) + trailer(2, 10)},
        {"name with a folder", program + "data" + entry("..\\evil.exe", 6, 4) + trailer(1, 10)},
        {"name with a slash", program + "data" + entry("../evil.exe", 6, 4) + trailer(1, 10)},
    };
    for (const auto& c : damaged) {
        SCOPED_TRACE(c.name);
        write_file(dir.path() / "setup.exe", c.bytes);
        fs::create_directories(dir.path() / "out");
        EXPECT_THROW(extract_payload(dir.path() / "setup.exe", dir.path() / "out"), PayloadError);
        EXPECT_FALSE(fs::exists(dir.path() / "evil.exe"));
    }
    write_file(dir.path() / "setup.exe", program + "data" + entry("a.txt", 6, 4) + trailer(1, 10));
    EXPECT_EQ(extract_payload(dir.path() / "setup.exe", dir.path() / "out"), (std::vector<std::string>{"a.txt"}));
    EXPECT_EQ(read_file(dir.path() / "out" / "a.txt"), "data");
}

}  // namespace
}  // namespace vellora::installer
