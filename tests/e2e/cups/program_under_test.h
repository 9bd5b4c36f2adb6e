#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace vellora::testing {

// Which Vellora the whole-program tests start: the Linux program built beside
// them, or, when VELLORA_PROGRAM names a Windows Vellora.exe, that program
// under Wine in the caller's WINEPREFIX (tools/run_windows_tests.sh sets both).
class ProgramUnderTest {
public:
    ProgramUnderTest(std::filesystem::path binary, bool under_wine) : binary_(std::move(binary)), wine_(under_wine) {}

    const std::filesystem::path& binary() const { return binary_; }
    bool under_wine() const { return wine_; }
    // The file name a copy of the program takes in a program folder.
    std::string file_name() const { return wine_ ? "Vellora.exe" : "Vellora"; }
    // The command line that starts the program file `program`.
    std::vector<std::string> command(const std::filesystem::path& program) const;
    // The environment for the program: `env` plus, under Wine, a quiet and
    // headless Wine in the caller's prefix.
    std::map<std::string, std::string> environment(std::map<std::string, std::string> env) const;
    // Where the program's data folder lives (printer_config.json, logs/).
    // Natively: `programdata`/Vellora, with PROGRAMDATA set to `programdata`.
    // Under Wine, Wine sets PROGRAMDATA itself: the prefix's C:\ProgramData\Vellora.
    std::filesystem::path data_folder(const std::filesystem::path& programdata) const;
    // The Wine prefix in use (empty natively).
    std::filesystem::path wine_prefix() const;
    // A Linux path as the Windows program sees it (Z: is the Linux root).
    static std::string windows_path(const std::filesystem::path& path);

private:
    std::filesystem::path binary_;
    bool wine_;
};

// Chosen once per test program: VELLORA_PROGRAM when set, else the Linux
// program this test program was built with.
const ProgramUnderTest& program_under_test();

// Runs a Windows tool of the prefix (sc, net, reg) under Wine and gives its
// exit status and its output (standard output and error together).
struct ToolResult {
    int status = -1;
    std::string output;
};
ToolResult run_wine_tool(const std::vector<std::string>& args);

}  // namespace vellora::testing
