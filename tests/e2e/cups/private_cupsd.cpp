#include "private_cupsd.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <sstream>
#include <stdexcept>

namespace vellora::testing {

namespace fs = std::filesystem;

namespace {

// Tries a real connection, since a socket file can exist before its server listens or after it has
// died.
bool accepts_connections(const std::string& socket_path) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies at most one byte less than the array holds: the zeroed last byte ends the path.
    socket_path.copy(address.sun_path, sizeof address.sun_path - 1);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

PrivateCupsd::PrivateCupsd() : root_("vellora-cupsd") {
    const fs::path root = root_.path();
    for (const char* dir : {"spool", "cache", "state", "tmp", "log", "ppd", "bin"}) fs::create_directories(root / dir);
    // cupsd runs its backends as lp: it must reach the spool through the temp folder.
    fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    const std::string r = root.string();
    // The system's programs, plus a backend that always fails ("vellora-echec:/").
    const fs::path system_bin = "/usr/lib/cups";
    for (const auto& entry : fs::directory_iterator(system_bin)) {
        if (entry.path().filename() != "backend")
            fs::create_directory_symlink(entry.path(), root / "bin" / entry.path().filename());
    }
    fs::create_directories(root / "bin" / "backend");
    for (const auto& entry : fs::directory_iterator(system_bin / "backend")) {
        fs::create_symlink(fs::canonical(entry.path()), root / "bin" / "backend" / entry.path().filename());
    }
    write_file(root / "bin" / "backend" / FAILING_BACKEND, "#!/bin/sh\n# Lists no device; every job fails.\nexit 1\n");
    fs::permissions(root / "bin" / "backend" / FAILING_BACKEND, fs::perms::owner_all | fs::perms::group_read |
                                                                    fs::perms::group_exec | fs::perms::others_read |
                                                                    fs::perms::others_exec);
    // The Unix socket alone: no TCP port to pick, none to race for.
    write_file(root / "cupsd.conf",
               "LogLevel info\n"
               "Listen " +
                   socket_path() +
                   "\n"
                   "Browsing No\nBrowseLocalProtocols none\nDefaultAuthType None\nWebInterface No\n"
                   "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                   "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
                   "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
    write_file(root / "cups-files.conf", "ServerRoot " + r + "\nRequestRoot " + r + "/spool\nCacheDir " + r +
                                             "/cache\nStateDir " + r + "/state\nTempDir " + r + "/tmp\nAccessLog " + r +
                                             "/log/access_log\nErrorLog " + r + "/log/error_log\nPageLog " + r +
                                             "/log/page_log\nPrintcap " + r + "/printcap\nServerBin " + r +
                                             "/bin\nDataDir /usr/share/cups\nSystemGroup root\n");
    env_ = {{"CUPS_SERVER", socket_path()}, {"CUPS_SERVERROOT", r}};
    daemon_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"cupsd", "-f", "-c", r + "/cupsd.conf", "-s", r + "/cups-files.conf"},
        std::map<std::string, std::string>{}, r + "/log/cupsd.out");
    if (!wait_until(std::chrono::seconds(15), [&] { return accepts_connections(socket_path()); })) {
        throw std::runtime_error("private cupsd did not start; see " + r + "/log");
    }
}

// The daemon goes before root_, because it keeps its spool and logs in that folder.
PrivateCupsd::~PrivateCupsd() { daemon_.reset(); }

std::string PrivateCupsd::socket_path() const { return (root_.path() / "cups.sock").string(); }

// Gives an empty string while cupsd has not created its log.
std::string PrivateCupsd::error_log() const {
    std::error_code ignored;
    return fs::exists(root_.path() / "log" / "error_log", ignored) ? read_file(root_.path() / "log" / "error_log") : "";
}

int PrivateCupsd::add_raw_queue(const std::string& name, const std::string& device_uri, const std::string& description,
                                const std::vector<std::string>& options) {
    std::vector<std::string> command{"lpadmin", "-p", name, "-E", "-v", device_uri, "-m", "raw", "-D", description};
    for (const auto& option : options) command.insert(command.end(), {"-o", option});
    return run_program(command, env_);
}

int PrivateCupsd::add_ppd_queue(const std::string& name, const std::string& device_uri, const std::string& description,
                                const fs::path& ppd) {
    return run_program({"lpadmin", "-p", name, "-E", "-v", device_uri, "-P", ppd.string(), "-D", description}, env_);
}

int PrivateCupsd::set_default(const std::string& name) { return run_program({"lpadmin", "-d", name}, env_); }

int PrivateCupsd::disable(const std::string& name) { return run_program({"cupsdisable", name}, env_); }

int PrivateCupsd::remove_queue(const std::string& name) { return run_program({"lpadmin", "-x", name}, env_); }

std::vector<std::string> PrivateCupsd::job_ids() const {
    const fs::path out = root_.path() / "log" / "lpstat.out";
    // run_program appends to its output file, so the listing of an earlier call would come back as
    // well: one job listed twice would give its id twice.
    fs::remove(out);
    // lpstat leaves finished jobs out unless -W asks for them.
    if (run_program({"lpstat", "-W", "all", "-o"}, env_, out.string()) != 0)
        throw std::runtime_error("lpstat failed: " + read_file(out));
    std::vector<std::string> ids;
    std::istringstream lines(read_file(out));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string id;
        // The id is the first word of a line, and a blank line adds nothing.
        if (words >> id) ids.push_back(id);
    }
    return ids;
}

// -s keeps lp from printing the request id; job_ids() gives it instead.
int PrivateCupsd::lp_raw(const std::string& name, const fs::path& file) {
    return run_program({"lp", "-s", "-d", name, "-o", "raw", file.string()}, env_);
}

}  // namespace vellora::testing
