// The installation steps and their runner against the recording machine:
// exact command lines, time-outs, order, log lines and what is left on disk.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "installer/install_run.h"
#include "installer/install_steps.h"
#include "installer/uninstall.h"
#include "platform/fake/installer_system_fake.h"

namespace vellora::installer {
namespace {

using platform::CommandResult;
using platform::FakeInstallerSystem;
using Lines = std::vector<std::string>;

// Runs the installer's steps, its runner, the closing summary and the uninstaller on a simulated
// machine, and compares the recorded calls, log lines, registry and files with literal
// expectations. stage_machine fills a FakeInstallerSystem and installs handlers that answer from a
// shared FakeService, so an sc command seen by one handler changes what later queries and /health
// return. Tests of the InstallSteps fixture call either one step through run_step or the whole
// sequence through install, often after install_once has laid down a first installation. What the
// steps find out, such as HTTPS being on, the port or the warnings, travels through the report
// that the plan points to. Handlers are matched on the start of the command, so a test changes one
// answer by registering the same prefix again after staging.
const std::string PAYLOAD = "C:\\users\\caisse\\Temp\\vellora-setup-1";
const std::string DIR = "C:\\Program Files\\Vellora";
// The dash is spelled as its three UTF-8 bytes, so the expected line does not depend on the
// encoding the source is compiled in. The space after \x94 also ends the escape, which would
// otherwise take in following hexadecimal digits.
const std::string HTTPS_OFF = "HTTPS desactive \xE2\x80\x94 l'API tournera en HTTP.";
const std::string DATA = "C:\\ProgramData\\Vellora";
const std::string HEALTH_HTTPS = "https://127.0.0.1:5789/health";
// This prefix serves both to register the handler and to count the runs, so it must match the
// step's command character for character. The quotes enclose the whole assignment and && follows
// them directly, which keeps stray spaces out of CAROOT although the path contains one.
const std::string MKCERT = "set \"CAROOT=C:\\Program Files\\Vellora\\ca\"&& \"C:\\Program Files\\Vellora\\mkcert.exe\"";
const std::string CHROME_LOOPBACK = "SOFTWARE\\Policies\\Google\\Chrome\\LoopbackNetworkAllowedForUrls";
const std::string CHROME_PNA = "SOFTWARE\\Policies\\Google\\Chrome\\InsecurePrivateNetworkRequestsAllowedForUrls";

// Compares whole lines, so a line that merely contains the text does not count.
bool has(const Lines& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Each step over the recording machine, handed the facilities the installer gives it.
bool copy_files(FakeInstallerSystem& m, const InstallPlan& plan, const LogFn& log) {
    return step_copy_files(m.processes, m.files, plan, log);
}
bool setup_https(FakeInstallerSystem& m, const InstallPlan& plan, const LogFn& log) {
    return step_setup_https(m.processes, m.files, m.web, m.certificates, plan, log);
}
bool setup_chrome_policy(FakeInstallerSystem& m, const InstallPlan&, const LogFn& log) {
    return step_setup_chrome_policy(m.registry, m.files, log);
}
bool register_service(FakeInstallerSystem& m, const InstallPlan&, const LogFn& log) {
    return step_register_service(m.processes, m.files, m.services, log);
}
bool start_service(FakeInstallerSystem& m, const InstallPlan&, const LogFn& log) {
    return step_start_service(m.processes, log);
}
bool create_shortcut(FakeInstallerSystem& m, const InstallPlan&, const LogFn& log) {
    return step_create_shortcut(m.processes, m.files, m.shell, log);
}
bool check_api(FakeInstallerSystem& m, const InstallPlan& plan, const LogFn& log) {
    return step_check_api(m.processes, m.files, m.web, plan, log);
}

// The service as the service manager shows it to sc: absent until created,
// STOPPED until started, then the scripted states; sc stop stops it.
struct FakeService {
    bool exists = false;
    bool stoppable = true;
    // Written as sc prints it, number and name with two spaces between. The /health handler
    // compares the complete text with "4  RUNNING", so a scripted state must use exactly this
    // form.
    std::string state = "1  STOPPED";
    // One entry is used up by each query after a start, and the last one repeats for good. The
    // list must not be empty, because the query handler computes size() - 1 from it.
    std::vector<std::string> after_start{"4  RUNNING"};
    std::size_t next = 0;
    // The number of sc start calls the query handler has already taken into account. It lets the
    // handler tell a new start from one whose states it is already playing.
    std::size_t starts = 0;
    // Set when a start is noticed and cleared by a successful stop. While it is false a query
    // leaves the state as it is, so a stopped service does not slide back into the script.
    bool starting = false;
    // Counts each sc query, also those made while the service does not exist.
    int queries = 0;
};

// A machine with the whole payload unpacked, no earlier installation, and
// sc, icacls and mkcert answering as they do there; /health answers once the
// service runs.
void stage_machine(FakeInstallerSystem& sys, FakeService& service) {
    sys.processes.set_environment("PROGRAMDATA", "C:\\ProgramData");
    sys.files.put_file(PAYLOAD + "\\Vellora.exe", "MZ-service");
    sys.files.put_file(PAYLOAD + "\\Vellora_Config.exe", "MZ-config");
    sys.files.put_file(PAYLOAD + "\\logo.png", "PNG");
    sys.files.put_file(PAYLOAD + "\\icon.ico", "ICO");
    sys.files.put_file(PAYLOAD + "\\README.md", "# Vellora");
    sys.files.put_file(PAYLOAD + "\\mkcert.exe", "MZ-mkcert");
    sys.files.set_short_path(DIR + "\\Vellora.exe", "C:\\PROGRA~1\\Vellora\\Vellora.exe");
    sys.processes.on_command("sc query", [&sys, &service](const std::string&) {
        ++service.queries;
        if (!service.exists)
            return CommandResult{1060, "[SC] EnumQueryServicesStatus:OpenService FAILED 1060:\r\n", ""};
        // After each sc start, the queries show the scripted states in turn.
        const std::size_t starts = sys.log.calls_starting_with("start sc start").size();
        if (starts > service.starts) {
            service.starts = starts;
            service.next = 0;
            service.starting = true;
        }
        if (service.starting)
            service.state = service.after_start[std::min(service.next++, service.after_start.size() - 1)];
        return CommandResult{0, "SERVICE_NAME: Vellora\r\n        STATE              : " + service.state + "\r\n", ""};
    });
    sys.processes.on_command("sc create", [&service](const std::string&) {
        service.exists = true;
        return CommandResult{0, "[SC] CreateService SUCCESS\r\n", ""};
    });
    sys.processes.on_command("sc stop", [&service](const std::string&) {
        if (service.stoppable) {
            service.state = "1  STOPPED";
            service.starting = false;
        }
        return CommandResult{0, "", ""};
    });
    sys.processes.on_command("taskkill", [](const std::string&) {
        return CommandResult{128, "", "ERREUR : le processus \"Vellora_Config.exe\" est introuvable.\r\n"};
    });
    sys.processes.on_command(MKCERT + " -cert-file", [&sys](const std::string&) {
        sys.files.write_file(sys.processes.working_directory() + "\\cert.pem", "CERT");
        sys.files.write_file(sys.processes.working_directory() + "\\key.pem", "KEY");
        sys.files.write_file(DIR + "\\ca\\rootCA.pem", "ROOT");
        return CommandResult{0, "Created a new certificate valid for the following names", ""};
    });
    sys.web.on_http(HEALTH_HTTPS, [&service] { return service.state == "4  RUNNING" ? 200 : 0; });
}

class InstallSteps : public ::testing::Test {
protected:
    void SetUp() override {
        stage_machine(sys, service);
        sys.files.put_file(plan.setup_program, "MZ-setup");
    }

    // Runs a single step on the fixture's machine and returns what it logged. The result is
    // checked with EXPECT, so the lines come back for comparison even when the step returned the
    // wrong value. Earlier steps are not run: a test has to create the directories and files that
    // the step relies on.
    template <class Step>
    Lines run_step(Step step, bool expected = true) {
        Lines lines;
        EXPECT_EQ(step(sys, plan, [&](const std::string& line) { lines.push_back(line); }), expected);
        return lines;
    }

    bool install(Lines& log) {
        return run_installation(
            installation_steps(sys.system(), plan), [&](const std::string& l) { log.push_back(l); },
            [&](int value) { progress.push_back(value); });
    }

    // The machine after a first installation, with the service running.
    void install_once() {
        Lines log;
        // A failed ASSERT leaves just this helper; the calling test continues. Tests that depend
        // on the running service check its state again themselves.
        ASSERT_TRUE(install(log));
        progress.clear();
        // The report is shared through a pointer, so results of the first run would otherwise
        // still be in it when the test reads the second run's HTTPS flag or warnings.
        plan.report = std::make_shared<InstallReport>();
    }

    // Declared before sys and so destroyed after it, because the handlers stored in sys refer to
    // the service.
    FakeService service;
    FakeInstallerSystem sys;
    // The digest has the 64 characters of a SHA-256 in hexadecimal. The staged payload contains
    // mkcert.exe, so these tests use the embedded tool, and the download address and digest matter
    // in the InstallHttps test, which builds its own plan.
    InstallPlan plan{PAYLOAD, "https://downloads.example/mkcert.exe", std::string(64, 'a'),
                     PAYLOAD + "\\..\\Vellora_Setup.exe"};
    std::vector<int> progress;
};

TEST_F(InstallSteps, CleanFirstInstallationRunsEveryStepInOrder) {
    service.after_start = {"2  START_PENDING", "4  RUNNING"};
    Lines log;
    EXPECT_TRUE(install(log));
    EXPECT_EQ(progress, (std::vector<int>{12, 35, 50, 65, 82, 93, 98, 99, 100}));
    EXPECT_EQ(log, (Lines{
                       ">>> Copie des fichiers...",
                       "Copie des fichiers...",
                       "Parametres crees : API accessible depuis cet ordinateur seulement (127.0.0.1).",
                       "Fichiers copies.",
                       ">>> Certificat HTTPS...",
                       "Configuration HTTPS (certificat local)...",
                       "mkcert embarque copie.",
                       "Generation du certificat SSL...",
                       "Certificat SSL genere : cert.pem / key.pem",
                       "Installation du certificat de confiance (CA)...",
                       "Autorite locale ajoutee aux racines de confiance de l'ordinateur.",
                       "HTTPS actif : https://printer.localtest.me:5789",
                       ">>> Politique navigateur (LNA)...",
                       "Politique Chrome configuree (LNA).",
                       "Politique Chrome Beta configuree (LNA).",
                       "Politique Edge configuree (LNA).",
                       "Politique Edge Beta configuree (LNA).",
                       "Politique Firefox configuree (LNA).",
                       "Acces a la boucle locale autorise pour https://orvanta.app (LNA).",
                       ">>> Enregistrement du service...",
                       "Enregistrement du service Windows...",
                       "Binaire : C:\\PROGRA~1\\Vellora\\Vellora.exe",
                       "Service enregistre.",
                       ">>> Demarrage du service...",
                       "Demarrage du service...",
                       "  Attente du service... 5s",
                       "Service demarre avec succes.",
                       ">>> Raccourci menu Demarrer...",
                       "Creation des raccourcis...",
                       "Raccourcis crees (menu Demarrer + bureau).",
                       ">>> Creation desinstallateur...",
                       "Creation du desinstallateur...",
                       "Desinstallateur cree.",
                       "Programme ajoute a la liste des programmes installes.",
                       ">>> Verification de l'API...",
                       "Verification de l'API...",
                       "L'API repond sur https://127.0.0.1:5789/health",
                   }));

    // Every outside command, its time-out, and the waits between them, in order.
    Lines timeline;
    for (const auto& call : sys.log.calls())
        if (call.rfind("run ", 0) == 0 || call.rfind("sleep ", 0) == 0 || call.rfind("start ", 0) == 0 ||
            call.rfind("cwd ", 0) == 0 || call.rfind("http ", 0) == 0 || call.rfind("root ", 0) == 0)
            timeline.push_back(call);
    EXPECT_EQ(timeline, (Lines{
                            "run 10 sc query \"Vellora\"",
                            "run 15 taskkill /F /IM Vellora_Config.exe",
                            "run 15 icacls \"C:\\ProgramData\\Vellora\\printer_config.json\" /grant *S-1-5-32-545:M /Q",
                            "run 15 icacls \"C:\\ProgramData\\Vellora\\logs\" /inheritance:r /grant:r "
                            "*S-1-5-18:(OI)(CI)F *S-1-5-32-544:(OI)(CI)F *S-1-5-32-545:(OI)(CI)RX /T /Q",
                            "run 15 icacls \"C:\\Program Files\\Vellora\\ca\" /inheritance:r /grant:r "
                            "*S-1-5-18:(OI)(CI)F *S-1-5-32-544:(OI)(CI)F /T /Q",
                            "cwd C:\\Program Files\\Vellora",
                            "run 120 " + MKCERT + " -cert-file cert.pem -key-file key.pem printer.localtest.me",
                            "run 15 icacls \"C:\\Program Files\\Vellora\\key.pem\" /inheritance:r /grant:r "
                            "*S-1-5-18:F *S-1-5-32-544:F /Q",
                            "root add C:\\Program Files\\Vellora\\ca\\rootCA.pem",
                            "run 10 sc query \"Vellora\"",
                            "run 30 sc create \"Vellora\" binPath= \"C:\\PROGRA~1\\Vellora\\Vellora.exe\" DisplayName= "
                            "\"Vellora - Orvanta\" start= auto obj= LocalSystem",
                            "run 30 sc description \"Vellora\" \"API d'impression thermique POS. Demarre "
                            "automatiquement au demarrage de Windows.\"",
                            "run 30 sc failure \"Vellora\" reset= 60 actions= restart/5000/restart/10000/restart/30000",
                            "run 30 sc failureflag \"Vellora\" 1",
                            "start sc start \"Vellora\"",
                            "sleep 5",
                            "run 10 sc query \"Vellora\"",
                            "sleep 5",
                            "run 10 sc query \"Vellora\"",
                            "http 5 https://127.0.0.1:5789/health",
                        }));

    const auto files = sys.files.all();
    for (const char* name : {"Vellora.exe", "Vellora_Config.exe", "logo.png", "icon.ico", "README.md", "mkcert.exe",
                             "cert.pem", "key.pem", "start.bat", "uninstall.bat", "Vellora_Setup.exe"})
        EXPECT_TRUE(files.count(DIR + "\\" + name)) << name;
    EXPECT_FALSE(files.count(DIR + "\\printer_config.json"));
    EXPECT_EQ(files.at(DIR + "\\Vellora.exe"), "MZ-service");
    EXPECT_FALSE(sys.files.has_directory(DIR + "\\_nouveau"));
    EXPECT_FALSE(sys.files.has_directory(DIR + "\\_ancien"));
    EXPECT_TRUE(sys.files.has_directory(DIR + "\\static"));
    EXPECT_TRUE(sys.files.has_directory(DATA + "\\logs"));
    EXPECT_EQ(files.at(DIR + "\\start.bat"),
              "@echo off\r\necho Demarrage de Vellora...\r\n\"C:\\Program Files\\Vellora\\Vellora.exe\"\r\n");
    EXPECT_EQ(files.at(DIR + "\\uninstall.bat"),
              "@echo off\r\n\"C:\\Program Files\\Vellora\\Vellora_Setup.exe\" /uninstall %*\r\n");

    // A fresh installation listens on this computer only, in the service's own file format.
    const std::string settings = files.at(DATA + "\\printer_config.json");
    EXPECT_EQ(settings, nlohmann::ordered_json::parse(settings).dump(4));
    EXPECT_EQ(nlohmann::json::parse(settings), (nlohmann::json{{"host", "127.0.0.1"}}));

    for (const char* root : {"SOFTWARE\\Policies\\Google\\Chrome", "SOFTWARE\\Policies\\Google\\Chrome\\Beta",
                             "SOFTWARE\\Policies\\Microsoft\\Edge", "SOFTWARE\\Policies\\Microsoft\\Edge\\Beta"}) {
        for (const char* list : {"\\LoopbackNetworkAllowedForUrls", "\\LocalNetworkAccessAllowedForUrls"})
            EXPECT_EQ(sys.registry.strings(std::string(root) + list),
                      (std::map<std::string, std::string>{{"1", "https://orvanta.app"}}))
                << root << list;
        EXPECT_FALSE(sys.registry.has_key(std::string(root) + "\\InsecurePrivateNetworkRequestsAllowedForUrls"));
    }
    EXPECT_EQ(sys.registry.strings(FIREFOX_SKIP_DOMAINS), (std::map<std::string, std::string>{{"1", "orvanta.app"}}));
    EXPECT_EQ(sys.registry.dwords(FIREFOX_CERTIFICATES),
              (std::map<std::string, std::uint32_t>{{"ImportEnterpriseRoots", 1}}));
    EXPECT_EQ(sys.certificates.roots(), (std::set<std::string>{"sha1:ROOT"}));

    const auto entry = sys.registry.strings(UNINSTALL_KEY);
    EXPECT_EQ(entry.at("DisplayName"), "Vellora");
    EXPECT_EQ(entry.at("DisplayVersion"), "1.0.0");
    EXPECT_EQ(entry.at("InstallLocation"), DIR);
    EXPECT_EQ(entry.at("UninstallString"), "\"C:\\Program Files\\Vellora\\Vellora_Setup.exe\" /uninstall");
    EXPECT_EQ(entry.at("QuietUninstallString"), "\"C:\\Program Files\\Vellora\\Vellora_Setup.exe\" /uninstall /S");
    const auto dwords = sys.registry.dwords(UNINSTALL_KEY);
    EXPECT_EQ(dwords.at("NoModify"), 1u);
    EXPECT_EQ(dwords.at("EstimatedSize"), 1u);  // a few bytes round up to one KB

    const std::string menu = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Vellora\\";
    const std::string icon = DIR + "\\icon.ico";
    const auto links = sys.shell.shortcuts();
    ASSERT_EQ(links.size(), 3u);
    const std::vector<platform::ShortcutSpec> expected{
        {menu + "Tavilo Orvanta v1.0.0.lnk", DIR + "\\Vellora_Config.exe", DIR,
         "Interface de configuration des imprimantes thermiques", icon},
        {menu + "Demarrer le service.lnk", DIR + "\\Vellora.exe", DIR, SERVICE_DESC, icon},
        {"C:\\Users\\Public\\Desktop\\Tavilo Orvanta v1.0.0.lnk", DIR + "\\Vellora_Config.exe", DIR,
         "Configurer les imprimantes thermiques", icon},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(links[i].link_path, expected[i].link_path);
        EXPECT_EQ(links[i].target, expected[i].target);
        EXPECT_EQ(links[i].working_directory, expected[i].working_directory);
        EXPECT_EQ(links[i].description, expected[i].description);
        EXPECT_EQ(links[i].icon, expected[i].icon);
    }
    EXPECT_EQ(install_summary(true, *plan.report).lines,
              (Lines{"", "Installation terminee !", "API disponible sur https://printer.localtest.me:5789",
                     "HTTPS actif.", "Raccourci cree sur le bureau."}));
}

// A second run over a running installation: the service is stopped and
// waited for, the dashboard ended, every program file replaced, the service
// reconfigured in place; settings, certificate and logs stay.
TEST_F(InstallSteps, UpgradeOverARunningInstallationReplacesTheProgramsOnly) {
    install_once();
    ASSERT_EQ(service.state, "4  RUNNING");
    sys.files.put_file(DIR + "\\printer_config.json", "{\"port\": 6000}");
    sys.files.put_file(DATA + "\\printer_config.json", "{\"default_printer_id\": 2}");
    sys.files.put_file(DIR + "\\logs\\service_error.log", "old entries");
    for (const char* name : PAYLOAD_FILES) sys.files.put_file(PAYLOAD + "\\" + name, std::string("new ") + name);
    const auto before = sys.log.calls().size();

    Lines log;
    EXPECT_TRUE(install(log)) << ::testing::PrintToString(log);
    const Lines all = sys.log.calls();
    const Lines calls(all.begin() + static_cast<long>(before), all.end());
    // Stopped and waited for before any file is touched.
    const auto first_file = std::find_if(calls.begin(), calls.end(), [](const std::string& c) {
        return c.rfind("copy ", 0) == 0 || c.rfind("move ", 0) == 0 || c.rfind("write ", 0) == 0;
    });
    EXPECT_EQ(Lines(calls.begin(), calls.begin() + 5),
              (Lines{"run 10 sc query \"Vellora\"", "run 15 sc stop \"Vellora\"", "sleep 1",
                     "run 10 sc query \"Vellora\"", "run 15 taskkill /F /IM Vellora_Config.exe"}));
    EXPECT_GE(first_file - calls.begin(), 5);
    EXPECT_TRUE(has(log, "Arret du service Vellora..."));
    EXPECT_TRUE(sys.log.calls_starting_with("run 10 sc delete").empty());
    EXPECT_EQ(sys.log.calls_starting_with("run 30 sc create").size(), 1u);  // the first installation's
    EXPECT_EQ(sys.log.calls_starting_with("service config Vellora").size(), 1u);
    EXPECT_EQ(sys.log.calls_starting_with("service config Vellora").at(0),
              "service config Vellora image=C:\\PROGRA~1\\Vellora\\Vellora.exe display=Vellora - Orvanta");

    const auto files = sys.files.all();
    for (const char* name : PAYLOAD_FILES) EXPECT_EQ(files.at(DIR + "\\" + name), std::string("new ") + name);
    EXPECT_EQ(files.at(DIR + "\\printer_config.json"), "{\"port\": 6000}");
    EXPECT_EQ(files.at(DATA + "\\printer_config.json"), "{\"default_printer_id\": 2}");
    EXPECT_EQ(files.at(DIR + "\\logs\\service_error.log"), "old entries");
    EXPECT_EQ(files.at(DIR + "\\cert.pem"), "CERT");
    EXPECT_EQ(service.state, "4  RUNNING");
    // Nothing is added twice to the browsers' lists.
    EXPECT_EQ(sys.registry.strings(CHROME_LOOPBACK).size(), 1u);
}

// A file that cannot be replaced (held by a program that did not end): the
// files moved so far go back, and the run fails naming the file.
TEST_F(InstallSteps, FileThatCannotBeReplacedPutsThePreviousFilesBack) {
    install_once();
    for (const char* name : PAYLOAD_FILES) sys.files.put_file(PAYLOAD + "\\" + name, std::string("new ") + name);
    sys.files.lock_file(DIR + "\\icon.ico");
    const auto before = sys.files.all();

    const Lines lines = run_step(copy_files, false);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2],
              "Erreur : impossible de remplacer icon.ico ([WinError 32] Le processus ne peut pas acceder au fichier "
              "car ce fichier est utilise par un autre processus: 'C:\\Program Files\\Vellora\\icon.ico').");
    EXPECT_EQ(lines.back(), "Les fichiers precedents ont ete remis en place.");
    EXPECT_EQ(sys.files.all(), before);
    EXPECT_FALSE(sys.files.has_directory(DIR + "\\_nouveau"));
}

TEST_F(InstallSteps, ServiceThatWillNotStopLeavesEveryFileAlone) {
    install_once();
    service.stoppable = false;
    sys.files.put_file(PAYLOAD + "\\Vellora.exe", "new");
    const auto before = sys.files.all();
    const int slept = sys.processes.slept_seconds();
    const Lines lines = run_step(copy_files, false);
    EXPECT_EQ(lines.back(), "Erreur : le service Vellora ne s'arrete pas ; aucun fichier n'a ete modifie.");
    EXPECT_EQ(sys.processes.slept_seconds() - slept, 30);
    EXPECT_EQ(sys.files.all(), before);
}

// Grants name well-known SIDs (the names differ by language); a grant that
// fails fails the step instead of passing unseen.
TEST_F(InstallSteps, RefusedGrantFailsTheCopyStep) {
    sys.processes.on_command("icacls", [](const std::string&) {
        return CommandResult{1332, "",
                             "Le mappage entre les noms de compte et les ID de securite n'a pas ete effectue."};
    });
    const Lines lines = run_step(copy_files, false);
    EXPECT_TRUE(has(lines,
                    "Erreur droits (code 1332) : Le mappage entre les noms de compte et les ID de securite n'a "
                    "pas ete effectue."));
    EXPECT_EQ(lines.back(), "Fichiers copies.");
}

TEST_F(InstallSteps, ExistingSettingsFileIsNeverRewritten) {
    sys.files.put_file(DATA + "\\printer_config.json", "{\n    \"host\": \"0.0.0.0\",\n    \"api_key\": \"s\"\n}");
    const Lines lines = run_step(copy_files);
    EXPECT_EQ(lines, (Lines{"Copie des fichiers...", "Fichiers copies."}));
    EXPECT_EQ(sys.files.all().at(DATA + "\\printer_config.json"),
              "{\n    \"host\": \"0.0.0.0\",\n    \"api_key\": \"s\"\n}");
}

// Without mkcert.exe in the payload the tool is downloaded; anything short of
// a file with the configured digest leaves HTTPS off and nothing run.
TEST(InstallHttps, DownloadedMkcertIsUsedOnlyWithTheConfiguredDigest) {
    const std::string mkcert = DIR + "\\mkcert.exe";
    struct Case {
        const char* name;
        bool network;
        std::string digest;
        std::string configured;
        Lines middle;  // between "Telechargement de mkcert..." and the end
    };
    const std::string good(64, 'a');
    const std::vector<Case> cases{
        {"no network",
         false,
         good,
         good,
         {"Avertissement : impossible de telecharger mkcert (pas de connexion reseau)", HTTPS_OFF}},
        {"wrong digest",
         true,
         std::string(64, 'b'),
         good,
         {"Avertissement : impossible de telecharger mkcert (empreinte SHA-256 inattendue : " + std::string(64, 'b') +
              ")",
          HTTPS_OFF}},
        {"no digest configured",
         true,
         good,
         "",
         {"Avertissement : impossible de telecharger mkcert (empreinte SHA-256 non configuree)", HTTPS_OFF}},
        {"digest in capitals",
         true,
         good,
         std::string(64, 'A'),
         {"mkcert telecharge.", "Generation du certificat SSL...", "Certificat SSL genere : cert.pem / key.pem",
          "Installation du certificat de confiance (CA)...",
          "Autorite locale ajoutee aux racines de confiance de l'ordinateur.",
          "HTTPS actif : https://printer.localtest.me:5789"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeService service;
        FakeInstallerSystem sys;
        stage_machine(sys, service);
        sys.files.remove_file(PAYLOAD + "\\mkcert.exe");
        sys.files.create_directories(DIR, true);
        if (c.network)
            sys.web.on_download(
                [&](const std::string&, const std::string& path) { sys.files.write_file(path, "MZ-download"); });
        sys.files.set_digest("MZ-download", c.digest);
        const InstallPlan plan{PAYLOAD, "https://downloads.example/mkcert.exe", c.configured, ""};

        Lines expected{"Configuration HTTPS (certificat local)...", "Telechargement de mkcert..."};
        expected.insert(expected.end(), c.middle.begin(), c.middle.end());
        Lines lines;
        EXPECT_TRUE(setup_https(sys, plan, [&](const std::string& l) { lines.push_back(l); }));
        EXPECT_EQ(lines, expected);

        const bool trusted = c.middle.front() == "mkcert telecharge.";
        EXPECT_EQ(plan.report->https, trusted);
        EXPECT_EQ(sys.files.all().count(mkcert), trusted ? 1u : 0u);
        EXPECT_EQ(sys.files.all().count(DIR + "\\cert.pem"), trusted ? 1u : 0u);
        // A file that was not trusted is never run.
        EXPECT_EQ(sys.log.calls_starting_with("run 120 " + MKCERT).size(), trusted ? 1u : 0u);
        EXPECT_EQ(sys.log.calls_starting_with("download ").size(), c.configured.empty() ? 0u : 1u);
    }
}

// Browsers trust the pair already installed: an upgrade keeps it, and makes a
// new one only when a file of it, or the authority that made it, is missing.
TEST_F(InstallSteps, UpgradeKeepsTheCertificatePair) {
    install_once();
    sys.files.put_file(DIR + "\\cert.pem", "CERT-OLD");
    const std::size_t made = sys.log.calls_starting_with("run 120 " + MKCERT).size();
    const Lines lines = run_step(setup_https);
    EXPECT_TRUE(has(lines, "Certificat SSL existant conserve : cert.pem / key.pem"));
    EXPECT_EQ(sys.log.calls_starting_with("run 120 " + MKCERT).size(), made);
    EXPECT_EQ(sys.files.all().at(DIR + "\\cert.pem"), "CERT-OLD");
    EXPECT_TRUE(plan.report->https);

    sys.files.remove_file(DIR + "\\ca\\rootCA.pem");
    EXPECT_TRUE(has(run_step(setup_https), "Certificat SSL genere : cert.pem / key.pem"));
    EXPECT_EQ(sys.files.all().at(DIR + "\\cert.pem"), "CERT");
}

// A certificate that was not made, or an authority the machine would not
// take, leaves the API working: warnings, named again in the summary.
TEST_F(InstallSteps, CertificateAndAuthorityFailuresAreWarnings) {
    sys.files.create_directories(DIR, true);
    sys.certificates.fail_store("Acces refuse. (5)");
    EXPECT_EQ(run_step(setup_https).at(5), "Avertissement CA : Acces refuse. (5)");
    EXPECT_TRUE(plan.report->https);
    EXPECT_EQ(plan.report->warnings,
              (Lines{"autorite locale non approuvee : les navigateurs refuseront le certificat"}));
    EXPECT_EQ(
        install_summary(true, *plan.report).lines,
        (Lines{"", "Installation terminee !", "API disponible sur https://printer.localtest.me:5789", "HTTPS actif.",
               "Avertissement : autorite locale non approuvee : les navigateurs refuseront le certificat",
               "Raccourci cree sur le bureau."}));

    plan.report = std::make_shared<InstallReport>();
    sys.processes.on_command(MKCERT + " -cert-file", [](const std::string&) {
        return CommandResult{1, "ignored", "ERROR: failed to save certificate: acces refuse"};
    });
    sys.files.remove_file(DIR + "\\cert.pem");
    const Lines lines = run_step(setup_https);
    EXPECT_EQ(Lines(lines.end() - 2, lines.end()),
              (Lines{"Avertissement cert : ERROR: failed to save certificate: acces refuse", HTTPS_OFF}));
    EXPECT_FALSE(plan.report->https);
    EXPECT_EQ(plan.report->warnings, (Lines{"HTTPS desactive : certificat non genere"}));
}

TEST_F(InstallSteps, RegisteringTheServiceReportsItsFailures) {
    sys.files.create_directories(DIR, true);
    sys.files.put_file(DIR + "\\Vellora.exe", "MZ");
    sys.processes.on_command("sc create", [](const std::string&) {
        return CommandResult{1072,
                             "[SC] CreateService FAILED 1072:\r\n\r\nLe service specifie a ete marque pour "
                             "suppression.\r\n",
                             ""};
    });
    EXPECT_EQ(run_step(register_service, false),
              (Lines{"Enregistrement du service Windows...", "Binaire : C:\\PROGRA~1\\Vellora\\Vellora.exe",
                     "Erreur creation service (code 1072) : [SC] CreateService FAILED 1072:\r\n\r\nLe service "
                     "specifie a ete marque pour suppression.\r\n"}));
    EXPECT_TRUE(sys.log.calls_starting_with("run 30 sc description").empty());

    // An existing service that cannot be changed in place.
    service.exists = true;
    sys.services.fail_config("[WinError 5] Acces refuse.");
    EXPECT_EQ(run_step(register_service, false).back(), "Erreur configuration service : [WinError 5] Acces refuse.");

    sys.files.remove_file(DIR + "\\Vellora.exe");
    EXPECT_EQ(run_step(register_service, false),
              (Lines{"Enregistrement du service Windows...",
                     "Erreur : Vellora.exe introuvable dans C:\\Program Files\\Vellora"}));
}

TEST_F(InstallSteps, ImagePathWithoutShortFormIsQuotedInsideTheArgument) {
    sys.files.create_directories(DIR, true);
    sys.files.put_file(DIR + "\\Vellora.exe", "MZ");
    sys.files.set_short_path(DIR + "\\Vellora.exe", "");
    const Lines lines = run_step(register_service);
    EXPECT_EQ(lines[1], "Binaire : C:\\Program Files\\Vellora\\Vellora.exe");
    EXPECT_EQ(sys.log.calls_starting_with("run 30 sc create").at(0),
              "run 30 sc create \"Vellora\" binPath= \"\\\"C:\\Program Files\\Vellora\\Vellora.exe\\\"\" "
              "DisplayName= \"Vellora - Orvanta\" start= auto obj= LocalSystem");
}

TEST_F(InstallSteps, ServiceThatNeverRunsIsQueriedNineteenTimesThenLeftToTheNextBoot) {
    service.exists = true;
    service.after_start = {"2  START_PENDING"};
    Lines expected{"Demarrage du service..."};
    for (int s = 5; s <= 90; s += 5) expected.push_back("  Attente du service... " + std::to_string(s) + "s");
    expected.insert(expected.end(), {"Avertissement : le service est lent a demarrer.",
                                     "Il demarrera automatiquement au prochain redemarrage Windows.",
                                     "Logs disponibles dans : C:\\Program Files\\Vellora\\logs\\"});
    EXPECT_EQ(run_step(start_service), expected);
    EXPECT_EQ(sys.processes.slept_seconds(), 90);
    EXPECT_EQ(service.queries, 19);
    EXPECT_EQ(sys.log.calls().front(), "start sc start \"Vellora\"");
}

// Success means the API answers: when it does not, the reason the service
// wrote last is shown, and the window ends with warnings.
TEST_F(InstallSteps, ApiThatDoesNotAnswerFailsWithTheServiceReason) {
    sys.files.put_file(DATA + "\\printer_config.json", "{\"port\": 6100, \"host\": \"127.0.0.1\"}");
    sys.files.put_file(
        DIR + "\\logs\\service_error.log",
        "\n[2026-12-17 02:00:00] Erreur critique du serveur web (cpp-httplib) : ancien\nTrace\n"
        "\n[2026-12-17 02:10:00] Erreur critique du serveur web (cpp-httplib) : impossible d'ecouter sur "
        "127.0.0.1:6100 (adresse deja utilisee)\nTrace (de l'etape en cours a la cause) :\n  etape : x\n");
    EXPECT_EQ(run_step(check_api, false),
              (Lines{"Verification de l'API...", "Erreur : l'API ne repond pas sur http://127.0.0.1:6100/health",
                     "Raison : [2026-12-17 02:10:00] Erreur critique du serveur web (cpp-httplib) : impossible "
                     "d'ecouter sur 127.0.0.1:6100 (adresse deja utilisee)"}));
    EXPECT_EQ(sys.log.calls_starting_with("http 5 http://127.0.0.1:6100/health").size(), 6u);
    EXPECT_FALSE(plan.report->https);
    EXPECT_EQ(plan.report->port, 6100);
    EXPECT_EQ(install_summary(false, *plan.report).lines,
              (Lines{"", "Installation avec avertissements.", "Consultez les logs si l'API ne repond pas."}));

    // Answering on the last try is in time.
    int tries = 0;
    sys.web.on_http("http://127.0.0.1:6100/health", [&] { return ++tries == 6 ? 200 : 0; });
    EXPECT_EQ(run_step(check_api).back(), "L'API repond sur http://127.0.0.1:6100/health");
    EXPECT_EQ(install_summary(true, *plan.report).lines.at(2), "API disponible sur http://localhost:6100");
}

// Entries that IT manages in the browsers' lists stay; ours is appended once
// and uninstalling takes away exactly ours.
TEST_F(InstallSteps, PoliciesAppendAndUninstallRemovesOnlyWhatWasAdded) {
    sys.registry.put_string(CHROME_LOOPBACK, "1", "https://intranet.example");
    sys.registry.put_string(CHROME_LOOPBACK, "7", "https://caisse.example");
    const std::string edge_lna = "SOFTWARE\\Policies\\Microsoft\\Edge\\LocalNetworkAccessAllowedForUrls";
    sys.registry.put_string(edge_lna, "1", "https://orvanta.app");  // IT's own, before us
    sys.registry.set_dword(FIREFOX_CERTIFICATES, "ImportEnterpriseRoots", 1);
    sys.files.create_directories(DIR, true);
    run_step(setup_chrome_policy);
    const std::map<std::string, std::string> with_ours{
        {"1", "https://intranet.example"}, {"7", "https://caisse.example"}, {"8", "https://orvanta.app"}};
    EXPECT_EQ(sys.registry.strings(CHROME_LOOPBACK), with_ours);
    EXPECT_EQ(sys.registry.strings(edge_lna).size(), 1u);
    run_step(setup_chrome_policy);
    EXPECT_EQ(sys.registry.strings(CHROME_LOOPBACK), with_ours);

    run_uninstall(sys.system(), false, [](const std::string&) {});
    EXPECT_EQ(sys.registry.strings(CHROME_LOOPBACK),
              (std::map<std::string, std::string>{{"1", "https://intranet.example"}, {"7", "https://caisse.example"}}));
    // Present before us, so not ours to take away.
    EXPECT_EQ(sys.registry.strings(edge_lna), (std::map<std::string, std::string>{{"1", "https://orvanta.app"}}));
    EXPECT_EQ(sys.registry.dwords(FIREFOX_CERTIFICATES),
              (std::map<std::string, std::uint32_t>{{"ImportEnterpriseRoots", 1}}));
    EXPECT_TRUE(sys.registry.strings(FIREFOX_SKIP_DOMAINS).empty());
}

// An upgrade over a version that wrote the insecure-context list and [*.]
// patterns: those values go, unless IT has reused their index since; the
// record then names only what is still ours.
TEST_F(InstallSteps, UpgradeTakesBackTheWiderPoliciesOfEarlierVersions) {
    const std::string chrome_lna = "SOFTWARE\\Policies\\Google\\Chrome\\LocalNetworkAccessAllowedForUrls";
    sys.registry.put_string(CHROME_PNA, "1", "https://[*.]orvanta.app");
    sys.registry.put_string(CHROME_PNA, "2", "https://orvanta.app");
    sys.registry.put_string(chrome_lna, "1", "https://[*.]orvanta.app");
    sys.registry.put_string(chrome_lna, "2", "https://intranet.example");  // reused by IT after us
    sys.files.put_file(DIR + "\\elements_ajoutes.txt", "politique\t" + CHROME_PNA +
                                                           "\t1\thttps://[*.]orvanta.app\r\n"
                                                           "politique\t" +
                                                           CHROME_PNA +
                                                           "\t2\thttps://orvanta.app\r\n"
                                                           "politique\t" +
                                                           chrome_lna +
                                                           "\t1\thttps://[*.]orvanta.app\r\n"
                                                           "politique\t" +
                                                           chrome_lna +
                                                           "\t2\thttps://orvanta.app\r\n"
                                                           "racine\tsha1:OLD\r\n");
    run_step(setup_chrome_policy);
    EXPECT_TRUE(sys.registry.strings(CHROME_PNA).empty());
    EXPECT_EQ(sys.registry.strings(chrome_lna),
              (std::map<std::string, std::string>{{"2", "https://intranet.example"}, {"3", "https://orvanta.app"}}));
    const std::string record = sys.files.all().at(DIR + "\\elements_ajoutes.txt");
    EXPECT_EQ(record.find("[*.]"), std::string::npos) << record;
    EXPECT_EQ(record.find("InsecurePrivateNetwork"), std::string::npos) << record;
    EXPECT_NE(record.find("racine\tsha1:OLD\r\n"), std::string::npos) << record;
    EXPECT_NE(record.find(chrome_lna + "\t3\thttps://orvanta.app\r\n"), std::string::npos) << record;
}

TEST_F(InstallSteps, UninstallRemovesTheInstallationAndKeepsTheDataUnlessPurged) {
    install_once();
    Lines log;
    EXPECT_TRUE(run_uninstall(sys.system(), false, [&](const std::string& l) { log.push_back(l); }));
    EXPECT_EQ(sys.log.calls_starting_with("run 30 sc delete \"Vellora\"").size(), 1u);
    EXPECT_EQ(log.back(), "Desinstallation terminee.");
    EXPECT_FALSE(sys.files.exists(DIR));
    EXPECT_TRUE(sys.certificates.roots().empty());
    EXPECT_FALSE(sys.registry.has_key(UNINSTALL_KEY));
    EXPECT_TRUE(sys.shell.shortcuts().size() == 3u);
    for (const auto& [path, bytes] : sys.files.all()) EXPECT_EQ(path.find(".lnk"), std::string::npos) << path;
    EXPECT_TRUE(sys.registry.strings(CHROME_LOOPBACK).empty());
    EXPECT_TRUE(sys.registry.dwords(FIREFOX_CERTIFICATES).empty());
    EXPECT_TRUE(sys.files.exists(DATA + "\\printer_config.json"));

    EXPECT_TRUE(run_uninstall(sys.system(), true, [](const std::string&) {}));
    EXPECT_FALSE(sys.files.exists(DATA));
}

TEST_F(InstallSteps, ShortcutFailuresAreOnlyLogged) {
    sys.files.put_file(DIR + "\\Vellora_Config.exe", "MZ");
    // No icon.ico installed: the links keep their targets' icons.
    EXPECT_EQ(run_step(create_shortcut).back(), "Raccourcis crees (menu Demarrer + bureau).");
    for (const auto& link : sys.shell.shortcuts()) EXPECT_EQ(link.icon, "") << link.link_path;

    FakeInstallerSystem broken;
    broken.shell.fail_link_after(1, "Element introuvable. (0x80070490)");
    Lines lines;
    EXPECT_TRUE(create_shortcut(broken, plan, [&](const std::string& l) { lines.push_back(l); }));
    EXPECT_EQ(lines, (Lines{"Creation des raccourcis...",
                            "Raccourcis non crees (Element introuvable. (0x80070490)) \xE2\x80\x94 ignore."}));
    EXPECT_EQ(broken.shell.shortcuts().size(), 1u);
}

// Only step 4 fails (no service program in the payload): the rest still runs,
// the bar ends at 100 and the window ends with warnings and no dialog.
TEST_F(InstallSteps, OnlyRegisteringFailingStillRunsTheRest) {
    sys.files.remove_file(PAYLOAD + "\\Vellora.exe");
    Lines log;
    EXPECT_FALSE(install(log));
    EXPECT_EQ(progress.back(), 100);
    EXPECT_EQ(progress.size(), 9u);
    EXPECT_TRUE(has(log, "Erreur : Vellora.exe introuvable dans C:\\Program Files\\Vellora"));
    for (const char* label : {">>> Demarrage du service...", ">>> Raccourci menu Demarrer...",
                              ">>> Creation desinstallateur...", ">>> Verification de l'API..."})
        EXPECT_TRUE(has(log, label)) << label;
    EXPECT_EQ(log.back(), "Aucune erreur dans C:\\Program Files\\Vellora\\logs\\service_error.log");

    const InstallSummary summary = install_summary(false);
    EXPECT_EQ(summary.main_button, "  Fermer  ");
    EXPECT_FALSE(summary.dialog_title);
    EXPECT_FALSE(summary.close_button);
}

TEST(InstallSummary, SuccessOffersTheDashboard) {
    InstallReport report;
    report.https = true;
    const InstallSummary summary = install_summary(true, report);
    EXPECT_EQ(summary.main_button, "  Configurer les imprimantes  ");
    EXPECT_TRUE(summary.close_button);
    EXPECT_EQ(summary.dialog_title, "Installation reussie");
    // The address in the text follows the report: with https set it is the certificate's host name
    // and the line "HTTPS actif." is added.
    EXPECT_EQ(summary.dialog_text,
              "Vellora est installe et demarre automatiquement avec Windows.\n\nAPI accessible sur :\n"
              "https://printer.localtest.me:5789\nHTTPS actif.\n\nCliquez sur 'Configurer les imprimantes' pour "
              "choisir votre imprimante par defaut.");
}

TEST(InstallRunner, EscapingErrorIsLoggedAndTheNextStepRunsAndEveryLineReachesTheLogFile) {
    FakeInstallerSystem sys;
    const std::string path = install_log_path(sys.processes, sys.files, "20261217");
    EXPECT_EQ(path, "C:\\ProgramData\\Vellora\\logs\\install_20261217.log");
    std::vector<InstallStep> steps{
        {10, "Un", [&](const LogFn&) -> bool { throw std::runtime_error("disque plein"); }},
        {20, "Deux",
         [&](const LogFn& log) {
             log("deux");
             return true;
         }},
    };
    Lines log;
    std::vector<int> progress;
    EXPECT_FALSE(run_installation(steps,
                                  logging_to_file(sys.files, path, [&](const std::string& l) { log.push_back(l); }),
                                  [&](int v) { progress.push_back(v); }));
    EXPECT_EQ(log, (Lines{">>> Un...", "Erreur : disque plein", ">>> Deux...", "deux"}));
    EXPECT_EQ(progress, (std::vector<int>{10, 20, 100}));
    EXPECT_EQ(sys.files.all().at(path), ">>> Un...\r\nErreur : disque plein\r\n>>> Deux...\r\ndeux\r\n");
}

}  // namespace
}  // namespace vellora::installer
