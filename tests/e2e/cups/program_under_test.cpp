/*
 * Picks the program to test and hides whether it runs natively or under Wine. The choice is made
 * on the first call of program_under_test(), and the wine_ flag it stores then decides the command
 * line, the environment and the data folder. run_wine_tool reuses the same environment for other
 * Windows programs.
 */
#include "program_under_test.h"

#include <cstdlib>
#include <stdexcept>

#include "child_process.h"
#include "support/temp_dir.h"

namespace vellora::testing {

namespace fs = std::filesystem;

namespace {

// A variable set to an empty string counts as unset.
std::string env_or(const char* name, const std::string& fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : fallback;
}

}  // namespace

std::vector<std::string> ProgramUnderTest::command(const fs::path& program) const {
    if (!wine_) return {program.string()};
    return {env_or("VELLORA_WINE", "wine"), program.string()};
}

std::map<std::string, std::string> ProgramUnderTest::environment(std::map<std::string, std::string> env) const {
    if (!wine_) return env;
    env["WINEPREFIX"] = wine_prefix().string();
    // try_emplace keeps a value the caller put in `env`, whereas the plain assignments here
    // replace it. A WINEDEBUG that is merely inherited still gives way to "-all" when the child's
    // environment is merged.
    env.try_emplace("WINEDEBUG", "-all");
    env.try_emplace("WINEDLLOVERRIDES", "mscoree,mshtml=");
    // No window: a console program needs no X display.
    env["DISPLAY"] = "";
    env["WAYLAND_DISPLAY"] = "";
    return env;
}

fs::path ProgramUnderTest::data_folder(const fs::path& programdata) const {
    if (!wine_) return programdata / "Vellora";
    return wine_prefix() / "drive_c" / "ProgramData" / "Vellora";
}

fs::path ProgramUnderTest::wine_prefix() const {
    if (!wine_) return {};
    const std::string home = env_or("HOME", "/root");
    return env_or("WINEPREFIX", home + "/.wine");
}

// For example "/tmp/a/../b.txt" becomes "Z:\tmp\b.txt".
std::string ProgramUnderTest::windows_path(const fs::path& path) {
    std::string text = "Z:" + fs::absolute(path).lexically_normal().string();
    for (char& c : text)
        if (c == '/') c = '\\';
    return text;
}

const ProgramUnderTest& program_under_test() {
    static const ProgramUnderTest chosen = [] {
        const std::string program = env_or("VELLORA_PROGRAM", VELLORA_BINARY);
        if (!fs::exists(program)) throw std::runtime_error("no program to test at " + program);
        // The size test keeps the subtraction from wrapping on a short name. The comparison is
        // case-sensitive.
        const bool exe = program.size() > 4 && program.compare(program.size() - 4, 4, ".exe") == 0;
        return ProgramUnderTest(fs::absolute(program), exe);
    }();
    return chosen;
}

ToolResult run_wine_tool(const std::vector<std::string>& args) {
    const ProgramUnderTest& program = program_under_test();
    TempDir out("vellora-wine-tool");
    std::vector<std::string> argv{env_or("VELLORA_WINE", "wine")};
    argv.insert(argv.end(), args.begin(), args.end());
    ToolResult result;
    result.status = run_program(argv, program.environment({}), (out.path() / "output.txt").string());
    // Read before `out` is destroyed with its folder.
    result.output = read_file(out.path() / "output.txt");
    return result;
}

}  // namespace vellora::testing
