#include "escpos/command_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "escpos/byte_hex.h"

namespace vellora {
namespace {

using namespace std::string_literals;
using testing::hex;

// The bytes of each unit of a job, in order.
std::vector<std::string> unit_bytes(std::string_view job) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < job.size();) {
        const EscposUnit unit = read_escpos_unit(job, i);
        out.emplace_back(unit.bytes);
        i += unit.bytes.size();
    }
    return out;
}

// A command followed by one more byte ("x"), which is not part of it.
struct Framing {
    std::string job;
    std::string_view name;
    std::string head;
    std::string parameters;
    std::string data;
};

const Framing FRAMINGS[] = {
    {"\x1b@x", "ESC @", "\x1b@", "", ""},
    {"\x1bt\x0ex", "ESC t", "\x1bt", "\x0e", ""},
    {"\x1bp\x00\x32\xfax"s, "ESC p", "\x1bp", "\x00\x32\xfa"s, ""},
    // GS V takes n after the feed-and-cut functions only.
    {"\x1dVA\x00x"s, "GS V", "\x1dV", "A\x00"s, ""},
    {"\x1dV\x01x", "GS V", "\x1dV", "\x01", ""},
    {"\x10\x04\x04x", "DLE EOT", "\x10\x04", "\x04", ""},
    // Tab stops end at a NUL, or after the 32nd whatever the next byte is.
    {"\x1b"
     "D\x03\x0a\x00x"s,
     "ESC D",
     "\x1b"
     "D",
     "\x03\x0a", ""},
    {"\x1b"
     "D" +
         std::string(32, '\x01') + "Zx",
     "ESC D",
     "\x1b"
     "D",
     std::string(32, '\x01'), ""},
    {"\x1d(k\x04\x00"
     "1A2\x00x"s,
     "GS ( k", "\x1d(k", "", "1A2\x00"s},
    {"\x1d(L\x02\x00"
     "0px"s,
     "GS ( L", "\x1d(L", "", "0p"},
    // The other functions of the GS ( and ESC ( families, by their letter.
    {"\x1d(E\x03\x00\x01\x02\x03x"s, "GS (", "\x1d(E", "", "\x01\x02\x03"},
    {"\x1b(A\x02\x00"
     "abx"s,
     "ESC (", "\x1b(A", "", "ab"},
    {"\x1d"
     "8L\x03\x00\x00\x00"
     "0pBx"s,
     "GS 8 L",
     "\x1d"
     "8L",
     "", "0pB"},
    {"\x1b*\x21\x02\x00"
     "BBBBBBx"s,
     "ESC *", "\x1b*", "\x21\x02\x00"s, "BBBBBB"},  // 24-dot columns: 3 bytes each
    {"\x1b*\x00\x03\x00"
     "BBBx"s,
     "ESC *", "\x1b*", "\x00\x03\x00"s, "BBB"},
    {"\x1d*\x01\x01"
     "ABCDEFGHx",
     "GS *", "\x1d*", "\x01\x01", "ABCDEFGH"},
    {"\x1dv0\x00\x02\x00\x03\x00"
     "ABCDEFx"s,
     "GS v 0", "\x1dv0", "\x00\x02\x00\x03\x00"s, "ABCDEF"},
    // Barcodes: a NUL-ended text (m 0 to 6), a counted one (m 65 on), or m alone.
    {"\x1dk\x04"
     "ABC\x00x"s,
     "GS k", "\x1dk", "\x04", "ABC"},
    {"\x1dkI\x04{BABx", "GS k", "\x1dk", "I\x04", "{BAB"},
    {"\x1dk\x07x", "GS k", "\x1dk", "\x07", ""},
    {"\x1c.x", "FS .", "\x1c.", "", ""},
    {"\x1cp\x01\x00x"s, "FS p", "\x1cp", "\x01\x00"s, ""},
};

TEST(CommandReader, FramesEachCommandByItsLength) {
    for (const Framing& c : FRAMINGS) {
        SCOPED_TRACE(hex(c.job));
        const EscposUnit unit = read_escpos_unit(c.job, 0);
        ASSERT_EQ(unit.kind, EscposUnit::Kind::command);
        EXPECT_EQ(unit.command->name, c.name);
        EXPECT_EQ(hex(unit.head), hex(c.head));
        EXPECT_EQ(hex(unit.parameters), hex(c.parameters));
        EXPECT_EQ(hex(unit.data), hex(c.data));
        EXPECT_EQ(hex(unit.bytes), hex(c.job.substr(0, c.job.size() - 1)));
        EXPECT_TRUE(unit.complete);
    }
}

TEST(CommandReader, ACommandCutShortHoldsWhatCame) {
    for (const Framing& c : FRAMINGS) {
        const EscposUnit whole = read_escpos_unit(c.job, 0);
        for (std::size_t cut = whole.command->bytes.size(); cut < whole.bytes.size(); ++cut) {
            const std::string job = c.job.substr(0, cut);
            SCOPED_TRACE(hex(job));
            const EscposUnit unit = read_escpos_unit(job, 0);
            if (whole.command->length == CommandLength::status) {
                EXPECT_EQ(unit.kind, EscposUnit::Kind::text);  // DLE EOT without n asks nothing
                continue;
            }
            ASSERT_EQ(unit.command, whole.command);
            EXPECT_FALSE(unit.complete);
            EXPECT_EQ(unit.bytes.size(), cut);
            EXPECT_TRUE(whole.head.starts_with(unit.head));
            EXPECT_TRUE(whole.parameters.starts_with(unit.parameters));
            EXPECT_TRUE(whole.data.starts_with(unit.data));
        }
    }
    // Sizes past the end of the job: the data is whatever is left.
    const EscposUnit image = read_escpos_unit(
        "\x1d"
        "8L\xff\xff\xff\xff"
        "abc",
        0);
    EXPECT_FALSE(image.complete);
    EXPECT_EQ(image.data, "abc");
}

TEST(CommandReader, EveryRowOfTheTableIsReadAsItself) {
    for (const CommandRow& row : command_table()) {
        const std::string job = std::string(row.bytes) + std::string(8, '\x01') + std::string(1, '\0');
        const EscposUnit unit = read_escpos_unit(job, 0);
        EXPECT_EQ(unit.command, &row) << row.name;
    }
}

TEST(CommandReader, TextRunsToTheNextCommand) {
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"AB\tC\r\n\x07\xd5\x1b@D", {"AB\tC\r\n\x07\xd5", "\x1b@", "D"}},
        // DLE starts a command only as a status request, EOT 1 to 4.
        {"A\x10\x04\x02"
         "B",
         {"A", "\x10\x04\x02", "B"}},
        {"A\x10\x04\x05"
         "B\x10\x04",
         {"A\x10\x04\x05"
          "B\x10\x04"}},
        // Unknown ESC, GS and FS commands: their two bytes; at the end, one.
        {"\x1bZ"
         "A\x1c"
         "xB\x1d"
         "8x\x1b",
         {"\x1bZ", "A",
          "\x1c"
          "x",
          "B",
          "\x1d"
          "8",
          "x", "\x1b"}},
        // An unknown command takes its second byte even when it starts another.
        {"\x1bZ\x1b@", {"\x1bZ", "\x1b@"}},
    };
    for (const auto& [job, units] : cases) {
        SCOPED_TRACE(hex(job));
        const std::vector<std::string> read = unit_bytes(job);
        ASSERT_EQ(read.size(), units.size());
        for (std::size_t k = 0; k < units.size(); ++k) EXPECT_EQ(hex(read[k]), hex(units[k])) << k;
    }
    const EscposUnit lone = read_escpos_unit("A\x1b", 1);
    EXPECT_EQ(lone.kind, EscposUnit::Kind::unknown);
    EXPECT_FALSE(lone.complete);
}

TEST(CommandReader, UnitsCoverAnyJobExactlyOnce) {
    // Bytes that start commands, small counts and NULs, over and over.
    std::mt19937 random(858);
    const char alphabet[] = "\x1b\x1d\x1c\x10\x04\x00\x01\x02(k8Lv0*D\x41\xff";
    for (int round = 0; round < 200; ++round) {
        std::string job;
        for (int k = 0; k < 64; ++k) job.push_back(alphabet[random() % (sizeof alphabet - 1)]);
        std::size_t i = 0;
        while (i < job.size()) {
            const EscposUnit unit = read_escpos_unit(job, i);
            ASSERT_FALSE(unit.bytes.empty()) << hex(job);
            ASSERT_EQ(unit.bytes.data(), job.data() + i);
            // Head, parameters and data lie in the unit, in that order.
            const char* end = unit.bytes.data() + unit.bytes.size();
            for (const std::string_view part : {unit.head, unit.parameters, unit.data})
                ASSERT_TRUE(part.empty() || (part.data() >= unit.bytes.data() && part.data() + part.size() <= end));
            if (!unit.complete) {
                ASSERT_EQ(i + unit.bytes.size(), job.size());
            }
            i += unit.bytes.size();
        }
    }
}

}  // namespace
}  // namespace vellora
