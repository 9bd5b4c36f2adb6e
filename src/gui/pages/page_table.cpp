#include "gui/pages/page_table.h"

#include <algorithm>

namespace vellora::gui {

// Each in its page's file.
void build_dashboard_page(ModernApp& app, QFrame* page);
void build_printers_page(ModernApp& app, QFrame* page);
void build_settings_page(ModernApp& app, QFrame* page);
void build_logs_page(ModernApp& app, QFrame* page);
void build_queue_page(ModernApp& app, QFrame* page);

namespace {

const PageEntry PAGES[] = {
    {PageId::dashboard, "dashboard", "Tableau de bord", build_dashboard_page},
    {PageId::printers, "printers", "Imprimantes", build_printers_page},
    {PageId::settings, "settings", "Paramètres", build_settings_page},
    {PageId::logs, "logs", "Journaux", build_logs_page},
    {PageId::queue, "queue", "File d'attente", build_queue_page},
};

}  // namespace

std::span<const PageEntry> page_table() { return PAGES; }

const PageEntry& page_entry(PageId id) {
    // Every id has its row.
    return *std::find_if(std::begin(PAGES), std::end(PAGES), [id](const PageEntry& e) { return e.id == id; });
}

}  // namespace vellora::gui
