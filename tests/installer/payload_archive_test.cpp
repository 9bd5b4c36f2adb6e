// The payload appended to the installer: packed by tools/pack_payload.py,
// read back by the installer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "installer/payload_archive.h"
#include "platform/sha256.h"
#include "support/source_tree_path.h"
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
    const fs::path packer = testing::source_tree_path(VELLORA_SOURCE_DIR) / "tools" / "pack_payload.py";
    const std::string command = "python3 '" + packer.string() + "' '" + (dir.path() / "setup.exe").string() + "' '" +
                                (dir.path() / "payload").string() + "' '" + (dir.path() / "packed.exe").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(read_file(dir.path() / "packed.exe").substr(0, 10), std::string("MZ\0program", 10));

    fs::create_directories(dir.path() / "out");
    EXPECT_EQ(extract_payload(dir.path() / "packed.exe", dir.path() / "out"),
              (std::vector<std::string>{"README.md", "Vellora.exe", "vide.txt"}));
    EXPECT_EQ(read_file(dir.path() / "out" / "Vellora.exe"), binary);
    EXPECT_EQ(read_file(dir.path() / "out" / "README.md"), "# Vellora\n");
    EXPECT_EQ(read_file(dir.path() / "out" / "vide.txt"), "");
    // What a broken download leaves: the same file cut short.
    const std::string packed = read_file(dir.path() / "packed.exe");
    write_file(dir.path() / "cut.exe", packed.substr(0, packed.size() / 2));
    EXPECT_THROW(verify_payload(dir.path() / "cut.exe"), PayloadError);
#endif
}

// Writes the lowest byte first: little(6, 4) gives 06 00 00 00. At most 8 bytes may be asked for,
// since a shift by 64 or more is undefined.
std::string little(std::uint64_t v, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
    return out;
}

// One index record: name length, name, offset and size. The offset counts from the start of the
// whole file, not of the data, so the first file after the 6-byte program is at 6. entry("a.txt",
// 6, 4) takes 4 + 5 + 8 + 8 = 25 bytes.
std::string entry(const std::string& name, std::uint64_t offset, std::uint64_t size) {
    return little(name.size(), 4) + name + little(offset, 8) + little(size, 8);
}

std::string raw_sha256(const std::string& bytes) {
    platform::Sha256 digest;
    digest.update(bytes);
    const std::string hex = digest.hex_digest();
    std::string raw;
    for (std::size_t i = 0; i < hex.size(); i += 2)
        raw.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return raw;
}

// A payload laid out by hand after a 6-byte program: the files' bytes, the
// index, and a trailer whose digest matches unless the case spoils it.
std::string archive(const std::string& data, const std::string& index, std::uint32_t count) {
    const std::string program = "MZprog";
    // The digest covers the data, the index and the count, but not the program or the two
    // positions after the count. With "data" and one 25-byte record that is 33 bytes, and the
    // index position written is 6 + 4 = 10.
    const std::string covered = data + index + little(count, 4);
    return program + covered + little(program.size() + data.size(), 8) + little(program.size(), 8) +
           raw_sha256(covered) + "VLRPAY02";
}

TEST(PayloadArchive, DamagedOrMissingPayloadsAreRefusedBeforeAnythingIsWritten) {
    TempDir dir;
    const std::string good = archive("data", entry("a.txt", 6, 4), 1);
    std::string flipped = good;
    // Byte 7 is the first "a" of "data". All lengths and positions stay valid, so only the digest
    // can reveal the change.
    flipped[7] ^= 1;
    struct Case {
        const char* name;
        std::string bytes;
    };
    // From "entry past its data" on, archive() computes a matching digest, so the refusal has to
    // come from checking the index itself. For instance, offset 6 with size 50 runs past the 4
    // bytes of data, and offset 2 points into the program.
    const std::vector<Case> damaged{
        {"a program without payload", "MZ just a program without anything after it"},
        {"truncated download", good.substr(0, good.size() - 10)},
        {"one byte changed", flipped},
        {"entry past its data", archive("data", entry("a.txt", 6, 50), 1)},
        {"entry inside the program", archive("data", entry("a.txt", 2, 4), 1)},
        {"index shorter than its count", archive("data", entry("a.txt", 6, 4), 2)},
        {"same name twice", archive("data", entry("a.txt", 6, 2) + entry("a.txt", 8, 2), 2)},
        {"name with a folder", archive("data", entry("..\\evil.exe", 6, 4), 1)},
        {"name with a slash", archive("data", entry("../evil.exe", 6, 4), 1)},
    };
    for (const auto& c : damaged) {
        SCOPED_TRACE(c.name);
        write_file(dir.path() / "setup.exe", c.bytes);
        fs::create_directories(dir.path() / "out");
        EXPECT_THROW(verify_payload(dir.path() / "setup.exe"), PayloadError);
        EXPECT_THROW(extract_payload(dir.path() / "setup.exe", dir.path() / "out"), PayloadError);
        EXPECT_TRUE(fs::is_empty(dir.path() / "out"));
        // Both names with a folder step would land here, one level above out, if they were joined
        // to the target as they stand.
        EXPECT_FALSE(fs::exists(dir.path() / "evil.exe"));
    }
    // The undamaged archive must be accepted; otherwise the refusals above could come from a
    // mistake in the hand-made layout.
    write_file(dir.path() / "setup.exe", good);
    EXPECT_EQ(extract_payload(dir.path() / "setup.exe", dir.path() / "out"), (std::vector<std::string>{"a.txt"}));
    EXPECT_EQ(read_file(dir.path() / "out" / "a.txt"), "data");
}

TEST(Sha256, KnownDigests) {
    // The empty input never enters the loop, so it tests a digest without any update. The
    // 56-letter text leaves no room for the padding and length in its 64-byte block and needs a
    // second one.
    const std::pair<std::string, std::string> cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& [input, expected] : cases) {
        platform::Sha256 digest;
        // Fed in uneven pieces: blocks must join across calls.
        for (std::size_t at = 0; at < input.size(); at += 37) digest.update(std::string_view(input).substr(at, 37));
        EXPECT_EQ(digest.hex_digest(), expected) << input.size();
    }
}

}  // namespace
}  // namespace vellora::installer
