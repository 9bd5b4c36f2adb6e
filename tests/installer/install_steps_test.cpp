// The installation steps and their runner against the recording machine:
// exact command lines, time-outs, order, log lines and what is left on disk.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "installer/install_run.h"
#include "installer/install_steps.h"
#include "platform/fake/installer_system_fake.h"

namespace vellora::installer {
namespace {

using platform::CommandResult;
using platform::FakeInstallerSystem;
using Lines = std::vector<std::string>;

const std::string PAYLOAD = "C:\\users\\caisse\\Temp\\vellora-setup-1";
const std::string DIR = "C:\\Program Files\\Vellora";
const std::string HTTPS_OFF = "HTTPS desactive \xE2\x80\x94 l'API tournera en HTTP.";
const std::string DATA = "C:\\ProgramData\\Vellora";

// A machine with the whole payload unpacked, no earlier installation, and
// net, sc and mkcert answering as they do there.
void stage_machine(FakeInstallerSystem& sys) {
    sys.set_environment("PROGRAMDATA", "C:\\ProgramData");
    sys.put_file(PAYLOAD + "\\Vellora.exe", "MZ-service");
    sys.put_file(PAYLOAD + "\\Vellora_Config.exe", "MZ-config");
    sys.put_file(PAYLOAD + "\\logo.png", "PNG");
    sys.put_file(PAYLOAD + "\\icon.ico", "ICO");
    sys.put_file(PAYLOAD + "\\README.md", "# Vellora");
    sys.put_file(PAYLOAD + "\\mkcert.exe", "MZ-mkcert");
    sys.set_short_path(DIR + "\\Vellora.exe", "C:\\PROGRA~1\\Vellora\\Vellora.exe");
    sys.on_command("net stop", [](const std::string&) {
        return CommandResult{2, "", "Le nom de service n'est pas valide.\r\n"};
    });
    sys.on_command("sc delete", [](const std::string&) {
        return CommandResult{1060, "[SC] OpenService FAILED 1060:\r\n\r\nLe service specifie n'existe pas.\r\n", ""};
    });
    sys.on_command("\"" + DIR + "\\mkcert.exe\" -cert-file", [&sys](const std::string&) {
        sys.write_file(sys.working_directory() + "\\cert.pem", "CERT");
        sys.write_file(sys.working_directory() + "\\key.pem", "KEY");
        return CommandResult{0, "Created a new certificate valid for the following names", ""};
    });
}

Lines commands_run(const FakeInstallerSystem& sys) {
    Lines out;
    for (const auto& call : sys.calls_starting_with("run ")) out.push_back(call.substr(4));
    return out;
}

class InstallSteps : public ::testing::Test {
protected:
    void SetUp() override { stage_machine(sys); }

    template <class Step>
    Lines run_step(Step step, bool expected = true) {
        Lines lines;
        EXPECT_EQ(step(sys, plan, [&](const std::string& line) { lines.push_back(line); }), expected);
        return lines;
    }

    // The commands run, as "timeout command line".
    Lines commands() const { return commands_run(sys); }

    void service_answers(std::vector<std::string> states) {
        sys.on_command("sc query", [this, states, n = std::size_t{0}](const std::string&) mutable {
            const std::string state = states[std::min(n++, states.size() - 1)];
            ++queries;
            return CommandResult{0, "SERVICE_NAME: Vellora\r\n        STATE              : " + state + "\r\n", ""};
        });
    }

    FakeInstallerSystem sys;
    InstallPlan plan{PAYLOAD, "https://downloads.example/mkcert.exe", std::string(64, 'a')};
    int queries = 0;
};

TEST_F(InstallSteps, CleanFirstInstallationRunsEveryStepInOrder) {
    service_answers({"2  START_PENDING", "4  RUNNING"});
    Lines log;
    std::vector<int> progress;
    const bool ok = run_installation(installation_steps(sys, plan), [&](const std::string& l) { log.push_back(l); },
                                     [&](int value) { progress.push_back(value); });
    EXPECT_TRUE(ok);
    EXPECT_EQ(progress, (std::vector<int>{12, 35, 50, 65, 82, 93, 98, 100}));
    EXPECT_EQ(log, (Lines{
                       ">>> Copie des fichiers...",
                       "Copie des fichiers...",
                       "Fichiers copies.",
                       ">>> Certificat HTTPS...",
                       "Configuration HTTPS (certificat local)...",
                       "mkcert embarque copie.",
                       "Installation du certificat de confiance (CA)...",
                       "Generation du certificat SSL...",
                       "Certificat SSL genere : cert.pem / key.pem",
                       "HTTPS actif : https://printer.localtest.me:5789",
                       ">>> Politique navigateur (PNA)...",
                       "Politique Chrome configuree (PNA + LNA).",
                       "Politique Chrome Beta configuree (PNA + LNA).",
                       "Politique Edge configuree (PNA + LNA).",
                       "Politique Edge Beta configuree (PNA + LNA).",
                       "Acces reseau local autorise pour orvanta.app (PNA + LNA).",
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
                   }));

    // Every outside command, its time-out, and the waits between them, in order.
    Lines timeline;
    for (const auto& call : sys.calls())
        if (call.rfind("run ", 0) == 0 || call.rfind("sleep ", 0) == 0 || call.rfind("start ", 0) == 0 ||
            call.rfind("cwd ", 0) == 0)
            timeline.push_back(call);
    EXPECT_EQ(timeline, (Lines{
                            "run 15 icacls \"C:\\ProgramData\\Vellora\" /grant \"Users:(OI)(CI)F\" /T /Q",
                            "run 30 \"C:\\Program Files\\Vellora\\mkcert.exe\" -install",
                            "cwd C:\\Program Files\\Vellora",
                            "run 30 \"C:\\Program Files\\Vellora\\mkcert.exe\" -cert-file cert.pem -key-file key.pem "
                            "printer.localtest.me",
                            "run 15 net stop \"Vellora\"",
                            "sleep 1",
                            "run 10 sc delete \"Vellora\"",
                            "sleep 2",
                            "run 30 sc create \"Vellora\" binPath= \"C:\\PROGRA~1\\Vellora\\Vellora.exe\" DisplayName= "
                            "\"Vellora - Orvanta\" start= auto obj= LocalSystem",
                            "run 30 sc description \"Vellora\" \"API d'impression thermique POS. Demarre "
                            "automatiquement au demarrage de Windows.\"",
                            "run 30 sc failure \"Vellora\" reset= 60 actions= restart/5000/restart/10000/restart/30000",
                            "start sc start \"Vellora\"",
                            "sleep 5",
                            "run 10 sc query \"Vellora\"",
                            "sleep 5",
                            "run 10 sc query \"Vellora\"",
                        }));

    const auto files = sys.files();
    for (const char* name : {"Vellora.exe", "Vellora_Config.exe", "logo.png", "icon.ico", "README.md", "mkcert.exe",
                             "cert.pem", "key.pem", "start.bat", "uninstall.bat"})
        EXPECT_TRUE(files.count(DIR + "\\" + name)) << name;
    EXPECT_FALSE(files.count(DIR + "\\printer_config.json"));
    EXPECT_EQ(files.at(DIR + "\\Vellora.exe"), "MZ-service");
    EXPECT_TRUE(sys.has_directory(DIR + "\\static"));
    EXPECT_TRUE(sys.has_directory(DATA + "\\logs"));
    EXPECT_EQ(files.at(DIR + "\\start.bat"),
              "@echo off\r\necho Demarrage de Vellora...\r\n\"C:\\Program Files\\Vellora\\Vellora.exe\"\r\n");
    EXPECT_EQ(files.at(DIR + "\\uninstall.bat"),
              "@echo off\r\nnet stop \"Vellora\"\r\nsc delete \"Vellora\"\r\ntimeout /t 2 /nobreak >nul\r\n"
              "rd /s /q \"C:\\Program Files\\Vellora\"\r\necho Desinstallation terminee.\r\npause\r\n");

    for (const char* root : {"SOFTWARE\\Policies\\Google\\Chrome", "SOFTWARE\\Policies\\Google\\Chrome\\Beta",
                             "SOFTWARE\\Policies\\Microsoft\\Edge", "SOFTWARE\\Policies\\Microsoft\\Edge\\Beta"})
        for (const char* list : {"\\InsecurePrivateNetworkRequestsAllowedForUrls", "\\LocalNetworkAccessAllowedForUrls"})
            EXPECT_EQ(sys.registry_values(std::string(root) + list),
                      (std::map<std::string, std::string>{{"1", "https://[*.]orvanta.app"},
                                                          {"2", "https://orvanta.app"}}))
                << root << list;

    const std::string menu = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Vellora\\";
    const std::string icon = DIR + "\\icon.ico";
    const auto links = sys.shortcuts();
    ASSERT_EQ(links.size(), 3u);
    const std::vector<platform::ShortcutSpec> expected{
        {menu + "Tavilo Orvanta v1.0.0.lnk", DIR + "\\Vellora_Config.exe", DIR,
         "Interface de configuration des imprimantes thermiques", icon},
        {menu + "Demarrer le service.lnk", DIR + "\\Vellora.exe", DIR, SERVICE_DESC, icon},
        {"C:\\users\\caisse\\Desktop\\Tavilo Orvanta v1.0.0.lnk", DIR + "\\Vellora_Config.exe", DIR,
         "Configurer les imprimantes thermiques", icon},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(links[i].link_path, expected[i].link_path);
        EXPECT_EQ(links[i].target, expected[i].target);
        EXPECT_EQ(links[i].working_directory, expected[i].working_directory);
        EXPECT_EQ(links[i].description, expected[i].description);
        EXPECT_EQ(links[i].icon, expected[i].icon);
    }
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
        {"no network", false, good, good,
         {"Avertissement : impossible de telecharger mkcert (pas de connexion reseau)", HTTPS_OFF}},
        {"wrong digest", true, std::string(64, 'b'), good,
         {"Avertissement : impossible de telecharger mkcert (empreinte SHA-256 inattendue : " + std::string(64, 'b') +
              ")",
          HTTPS_OFF}},
        {"no digest configured", true, good, "",
         {"Avertissement : impossible de telecharger mkcert (empreinte SHA-256 non configuree)", HTTPS_OFF}},
        {"digest in capitals", true, good, std::string(64, 'A'),
         {"mkcert telecharge.", "Installation du certificat de confiance (CA)...", "Generation du certificat SSL...",
          "Certificat SSL genere : cert.pem / key.pem", "HTTPS actif : https://printer.localtest.me:5789"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeInstallerSystem sys;
        stage_machine(sys);
        sys.remove_file(PAYLOAD + "\\mkcert.exe");
        sys.create_directories(DIR, true);
        if (c.network)
            sys.on_download([&](const std::string&, const std::string& path) { sys.write_file(path, "MZ-download"); });
        sys.set_digest("MZ-download", c.digest);
        const InstallPlan plan{PAYLOAD, "https://downloads.example/mkcert.exe", c.configured};

        Lines expected{"Configuration HTTPS (certificat local)...", "Telechargement de mkcert..."};
        expected.insert(expected.end(), c.middle.begin(), c.middle.end());
        Lines lines;
        EXPECT_TRUE(step_setup_https(sys, plan, [&](const std::string& l) { lines.push_back(l); }));
        EXPECT_EQ(lines, expected);

        const bool trusted = c.middle.front() == "mkcert telecharge.";
        EXPECT_EQ(sys.files().count(mkcert), trusted ? 1u : 0u);
        EXPECT_EQ(sys.files().count(DIR + "\\cert.pem"), trusted ? 1u : 0u);
        // A file that was not trusted is never run.
        EXPECT_EQ(commands_run(sys).size(), trusted ? 2u : 0u);
        EXPECT_EQ(sys.calls_starting_with("download ").size(), c.configured.empty() ? 0u : 1u);
    }
}

TEST_F(InstallSteps, MkcertFailuresLeaveHttpsOffWithTheirMessage) {
    sys.create_directories(DIR, true);
    sys.on_command("\"" + DIR + "\\mkcert.exe\" -install", [](const std::string&) {
        return CommandResult{1, std::string(300, 'o'), ""};
    });
    sys.on_command("\"" + DIR + "\\mkcert.exe\" -cert-file", [](const std::string&) {
        return CommandResult{1, "ignored", "ERROR: failed to save certificate: acces refuse"};
    });
    EXPECT_EQ(run_step(step_setup_https), (Lines{
                                               "Configuration HTTPS (certificat local)...",
                                               "mkcert embarque copie.",
                                               "Installation du certificat de confiance (CA)...",
                                               "Avertissement CA : " + std::string(200, 'o'),
                                               "Generation du certificat SSL...",
                                               "Avertissement cert : ERROR: failed to save certificate: acces refuse",
                                               HTTPS_OFF,
                                           }));
}

TEST_F(InstallSteps, RegisteringTheServiceReportsItsFailures) {
    // sc create refused.
    sys.create_directories(DIR, true);
    sys.put_file(DIR + "\\Vellora.exe", "MZ");
    sys.on_command("sc create", [](const std::string&) {
        return CommandResult{1073, "[SC] CreateService FAILED 1073:\r\n\r\nLe service specifie existe deja.\r\n", ""};
    });
    EXPECT_EQ(run_step(step_register_service, false),
              (Lines{"Enregistrement du service Windows...", "Binaire : C:\\PROGRA~1\\Vellora\\Vellora.exe",
                     "Erreur creation service (code 1073) : [SC] CreateService FAILED 1073:\r\n\r\nLe service "
                     "specifie existe deja.\r\n"}));
    EXPECT_TRUE(sys.calls_starting_with("run 30 sc description").empty());
    EXPECT_TRUE(sys.calls_starting_with("run 30 sc failure").empty());

    // No service program: the earlier service is still stopped and deleted first.
    sys.remove_file(DIR + "\\Vellora.exe");
    const auto before = commands().size();
    EXPECT_EQ(run_step(step_register_service, false),
              (Lines{"Enregistrement du service Windows...",
                     "Erreur : Vellora.exe introuvable dans C:\\Program Files\\Vellora"}));
    const Lines after = commands();
    EXPECT_EQ(Lines(after.begin() + static_cast<long>(before), after.end()),
              (Lines{"15 net stop \"Vellora\"", "10 sc delete \"Vellora\""}));
}

TEST_F(InstallSteps, ImagePathWithoutShortFormIsQuotedInsideTheArgument) {
    sys.create_directories(DIR, true);
    sys.put_file(DIR + "\\Vellora.exe", "MZ");
    sys.set_short_path(DIR + "\\Vellora.exe", "");
    const Lines lines = run_step(step_register_service);
    EXPECT_EQ(lines[1], "Binaire : C:\\Program Files\\Vellora\\Vellora.exe");
    EXPECT_EQ(sys.calls_starting_with("run 30 sc create").at(0),
              "run 30 sc create \"Vellora\" binPath= \"\\\"C:\\Program Files\\Vellora\\Vellora.exe\\\"\" "
              "DisplayName= \"Vellora - Orvanta\" start= auto obj= LocalSystem");
}

TEST_F(InstallSteps, ServiceThatNeverRunsIsQueriedNineteenTimesThenLeftToTheNextBoot) {
    service_answers({"2  START_PENDING"});
    Lines expected{"Demarrage du service..."};
    for (int s = 5; s <= 90; s += 5) expected.push_back("  Attente du service... " + std::to_string(s) + "s");
    expected.insert(expected.end(), {"Avertissement : le service est lent a demarrer.",
                                     "Il demarrera automatiquement au prochain redemarrage Windows.",
                                     "Logs disponibles dans : C:\\Program Files\\Vellora\\logs\\"});
    EXPECT_EQ(run_step(step_start_service), expected);
    EXPECT_EQ(sys.calls_starting_with("sleep ").size(), 18u);
    EXPECT_EQ(sys.slept_seconds(), 90);
    EXPECT_EQ(queries, 19);
    EXPECT_EQ(sys.calls().front(), "start sc start \"Vellora\"");
    EXPECT_EQ(sys.calls().back(), "run 10 sc query \"Vellora\"");
}

TEST_F(InstallSteps, ServiceRunningOnlyAtTheLastQuery) {
    std::vector<std::string> states(18, "2  START_PENDING");
    states.push_back("4  RUNNING");
    service_answers(states);
    const Lines lines = run_step(step_start_service);
    EXPECT_EQ(lines.back(), "Service demarre.");
    EXPECT_EQ(lines.size(), 20u);
    EXPECT_EQ(queries, 19);
}

TEST_F(InstallSteps, SettingsFileSurvivesTheCopy) {
    sys.put_file(DIR + "\\printer_config.json", "{\"port\": 6000}");
    sys.put_file(DIR + "\\old.log", "old");
    sys.put_file(DIR + "\\static\\index.html", "<html>");
    EXPECT_EQ(run_step(step_copy_files), (Lines{"Copie des fichiers...", "Fichiers copies."}));
    const auto files = sys.files();
    EXPECT_EQ(files.at(DIR + "\\printer_config.json"), "{\"port\": 6000}");
    EXPECT_FALSE(files.count(DIR + "\\old.log"));
    EXPECT_FALSE(files.count(DIR + "\\static\\index.html"));
    EXPECT_TRUE(sys.has_directory(DIR + "\\static"));
}

// A running earlier service program can be neither removed nor replaced:
// step 1 warns, keeps the settings, and fails on the copy; the later steps
// still run and register the program that stayed.
TEST_F(InstallSteps, LockedEarlierProgramFailsTheCopyButNotTheInstallation) {
    sys.put_file(DIR + "\\Vellora.exe", "MZ-old");
    sys.put_file(DIR + "\\printer_config.json", "{\"default_printer_id\": 2}");
    sys.put_file(DIR + "\\README.md", "old readme");
    sys.lock_file(DIR + "\\Vellora.exe");
    service_answers({"4  RUNNING"});
    const std::string locked =
        "[WinError 32] Le processus ne peut pas acceder au fichier car ce fichier est utilise par un autre processus: '" +
        DIR + "\\Vellora.exe'";

    Lines log;
    const bool ok = run_installation(installation_steps(sys, plan), [&](const std::string& l) { log.push_back(l); },
                                     [](int) {});
    EXPECT_FALSE(ok);
    ASSERT_GE(log.size(), 5u);
    EXPECT_EQ(Lines(log.begin(), log.begin() + 5),
              (Lines{">>> Copie des fichiers...", "Copie des fichiers...", "Avertissement nettoyage : " + locked,
                     "Erreur : " + locked, ">>> Certificat HTTPS..."}));
    const auto files = sys.files();
    EXPECT_EQ(files.at(DIR + "\\printer_config.json"), "{\"default_printer_id\": 2}");
    EXPECT_EQ(files.at(DIR + "\\Vellora.exe"), "MZ-old");
    EXPECT_FALSE(files.count(DIR + "\\README.md"));
    EXPECT_EQ(sys.calls_starting_with("run 30 sc create").size(), 1u);
    EXPECT_NE(std::find(log.begin(), log.end(), "Service enregistre."), log.end());
    EXPECT_EQ(log.back(), "Desinstallateur cree.");
}

TEST_F(InstallSteps, BrowserThatCannotBeConfiguredIsSkipped) {
    sys.fail_registry_key("SOFTWARE\\Policies\\Google\\Chrome\\Beta\\LocalNetworkAccessAllowedForUrls",
                          "Acces refuse. (5)");
    EXPECT_EQ(run_step(step_setup_chrome_policy),
              (Lines{"Politique Chrome configuree (PNA + LNA).",
                     "Politique Chrome Beta ignoree (Acces refuse. (5)).",
                     "Politique Edge configuree (PNA + LNA).", "Politique Edge Beta configuree (PNA + LNA).",
                     "Acces reseau local autorise pour orvanta.app (PNA + LNA)."}));
    EXPECT_EQ(sys.registry_values("SOFTWARE\\Policies\\Microsoft\\Edge\\Beta\\LocalNetworkAccessAllowedForUrls").size(),
              2u);
}

TEST_F(InstallSteps, ShortcutFailuresAreOnlyLogged) {
    sys.put_file(DIR + "\\Vellora_Config.exe", "MZ");
    // No icon.ico installed: the links keep their targets' icons.
    EXPECT_EQ(run_step(step_create_shortcut).back(), "Raccourcis crees (menu Demarrer + bureau).");
    for (const auto& link : sys.shortcuts()) EXPECT_EQ(link.icon, "") << link.link_path;

    FakeInstallerSystem broken;
    broken.fail_shell_link_after(1, "Element introuvable. (0x80070490)");
    Lines lines;
    EXPECT_TRUE(step_create_shortcut(broken, plan, [&](const std::string& l) { lines.push_back(l); }));
    EXPECT_EQ(lines, (Lines{"Creation des raccourcis...",
                            "Raccourcis non crees (Element introuvable. (0x80070490)) \xE2\x80\x94 ignore."}));
    EXPECT_EQ(broken.shortcuts().size(), 1u);
}

// Only step 4 fails (no service program in the payload): 5 to 7 still run,
// the bar ends at 100 and the window ends with warnings and no dialog.
TEST_F(InstallSteps, OnlyRegisteringFailingStillRunsTheRest) {
    sys.remove_file(PAYLOAD + "\\Vellora.exe");
    service_answers({"1  STOPPED"});
    Lines log;
    std::vector<int> progress;
    const bool ok = run_installation(installation_steps(sys, plan), [&](const std::string& l) { log.push_back(l); },
                                     [&](int value) { progress.push_back(value); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(progress.back(), 100);
    EXPECT_EQ(progress.size(), 8u);
    EXPECT_NE(std::find(log.begin(), log.end(), "Erreur : Vellora.exe introuvable dans C:\\Program Files\\Vellora"),
              log.end());
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("Erreur", 0) == 0; }), 1);
    for (const char* label : {">>> Demarrage du service...", ">>> Raccourci menu Demarrer...",
                              ">>> Creation desinstallateur..."})
        EXPECT_NE(std::find(log.begin(), log.end(), label), log.end()) << label;
    EXPECT_EQ(log.back(), "Desinstallateur cree.");

    const InstallSummary summary = install_summary(ok);
    EXPECT_EQ(summary.lines,
              (Lines{"", "Installation avec avertissements.", "Consultez les logs si l'API ne repond pas."}));
    EXPECT_EQ(summary.main_button, "  Fermer  ");
    EXPECT_FALSE(summary.dialog_title);
    EXPECT_FALSE(summary.close_button);
}

TEST(InstallSummary, SuccessNamesPort5789AndOffersTheDashboard) {
    const InstallSummary summary = install_summary(true);
    EXPECT_EQ(summary.lines, (Lines{"", "Installation terminee !", "API disponible sur https://printer.localtest.me:5789",
                                    "Raccourci cree sur le bureau."}));
    EXPECT_EQ(summary.main_button, "  Configurer les imprimantes  ");
    EXPECT_TRUE(summary.close_button);
    EXPECT_EQ(summary.dialog_title, "Installation reussie");
    EXPECT_EQ(summary.dialog_text,
              "Vellora est installe et demarre automatiquement avec Windows.\n\nAPI accessible sur :\n"
              "https://printer.localtest.me:5789\n\nCliquez sur 'Configurer les imprimantes' pour choisir votre "
              "imprimante par defaut.");
}

TEST(InstallRunner, EscapingErrorIsLoggedAndTheNextStepRuns) {
    std::vector<std::string> ran;
    std::vector<InstallStep> steps{
        {10, "Un", [&](const LogFn&) -> bool { throw std::runtime_error("disque plein"); }},
        {20, "Deux", [&](const LogFn& log) { log("deux"); return true; }},
    };
    Lines log;
    std::vector<int> progress;
    EXPECT_FALSE(run_installation(steps, [&](const std::string& l) { log.push_back(l); },
                                  [&](int v) { progress.push_back(v); }));
    EXPECT_EQ(log, (Lines{">>> Un...", "Erreur : disque plein", ">>> Deux...", "deux"}));
    EXPECT_EQ(progress, (std::vector<int>{10, 20, 100}));
}

}  // namespace
}  // namespace vellora::installer
