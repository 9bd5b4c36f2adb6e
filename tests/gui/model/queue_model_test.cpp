// The queue page's rules, without a window: the jobs it lists from jobs.db
// and what "Réessayer" and "Annuler" do there.
#include "gui/model/queue_model.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>

#include "support/temp_dir.h"

namespace vellora::gui {
namespace {

using Kind = Dialog::Kind;

// The queue page reads the service's jobs.db as a second process and acts on
// the chosen job there.
TEST(QueuePage, ListsWaitingAndFailedJobsAndRetriesOrCancelsTheChosenOne) {
    testing::TempDir data{"vellora-gui-queue"};
    constexpr std::int64_t T0 = 1'800'000'000'000;
    EXPECT_TRUE(read_queue(data.path(), T0).jobs.empty());
    EXPECT_FALSE(std::filesystem::exists(jobs_database(data.path()))) << "reading creates no file";

    std::map<std::string, std::string> ids;
    {
        queue::JobStore service(jobs_database(data.path()), T0);
        const auto add = [&](const std::string& name, std::int64_t at) {
            queue::NewJob job;
            job.bytes = "ticket " + name;
            job.target = job.target_key = job.printer = name;
            ids[name] = service.add(job, at).job->job_id;
        };
        add("Bar", T0);
        add("Cuisine", T0 + 1000);
        add("Terrasse", T0 + 2000);
        add("Caisse", T0 + 3000);
        service.begin_sending(ids["Cuisine"], T0 + 1000);
        service.mark_failed(ids["Cuisine"], "papier épuisé", T0 + 1500);
        service.mark_printed(ids["Terrasse"], T0 + 2500);
        service.begin_sending(ids["Caisse"], T0 + 3500);
    }
    std::vector<std::vector<std::string>> rows;
    for (const auto& job : read_queue(data.path(), T0 + 4000).jobs) {
        auto row = queue_row(job);
        EXPECT_TRUE(std::regex_match(row.values[3], std::regex(R"(\d\d/\d\d \d\d:\d\d)"))) << row.values[3];
        rows.push_back({row.values[0], row.values[1], row.values[2], row.values[4], row.values[5],
                        row.can_retry ? "réessayer" : "", row.can_cancel ? "annuler" : ""});
    }
    EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{
                        {"Caisse", "En cours d'envoi", "1", "", ids["Caisse"], "", ""},
                        {"Cuisine", "En échec", "1", "papier épuisé", ids["Cuisine"], "réessayer", ""},
                        {"Bar", "En attente", "0", "", ids["Bar"], "", "annuler"}}));

    const auto retry = [&](const std::string& name) { return retry_queued_job(data.path(), ids[name], T0 + 5000); };
    const auto cancel = [&](const std::string& name) { return cancel_queued_job(data.path(), ids[name], T0 + 5000); };
    EXPECT_EQ(retry("Cuisine"), (Dialog{Kind::information, "Travail relancé",
                                        "Le travail pour Cuisine est de nouveau dans la file d'attente.\n"
                                        "Le service Vellora l'envoie dès que l'imprimante le prend."}));
    EXPECT_EQ(retry("Cuisine").text,
              "Seul un travail en échec ou de sortie inconnue peut être réessayé (celui-ci est « En attente »).");
    EXPECT_EQ(cancel("Bar"), (Dialog{Kind::information, "Travail annulé",
                                     "Le travail pour Bar est annulé : il ne sera pas imprimé."}));
    EXPECT_EQ(cancel("Caisse"), (Dialog{Kind::error, "Erreur",
                                        "Ce travail a déjà été envoyé à l'imprimante (« En cours d'envoi ») : il ne "
                                        "peut plus être annulé."}));
    EXPECT_EQ(cancel_queued_job(data.path(), std::nullopt, T0),
              (Dialog{Kind::warning, "Aucune sélection", "Veuillez sélectionner un travail à annuler."}));
    EXPECT_EQ(retry_queued_job(data.path(), "absent", T0), (Dialog{Kind::error, "Erreur", "Travail introuvable."}));

    queue::JobStore after(jobs_database(data.path()), T0 + 6000);
    EXPECT_EQ(after.find(ids["Cuisine"])->state, queue::JobState::queued);
    EXPECT_EQ(after.find(ids["Bar"])->state, queue::JobState::cancelled);
}

TEST(QueuePage, AFileThatIsNoDatabaseIsSaid) {
    testing::TempDir data{"vellora-gui-queue"};
    testing::write_file(jobs_database(data.path()), "ceci n'est pas une base SQLite, loin de là ...............");
    const auto listing = read_queue(data.path(), 0);
    ASSERT_TRUE(listing.error);
    EXPECT_EQ(listing.error->rfind("La file d'attente (jobs.db) est illisible : ", 0), 0u) << *listing.error;
    EXPECT_EQ(cancel_queued_job(data.path(), "x", 0).kind, Kind::error);
}

}  // namespace
}  // namespace vellora::gui
