#include "escpos/logo_budget.h"

#include <utility>

namespace vellora {

struct LogoBudgetScope::State {
    std::int64_t left;
    std::function<bool()> client_gone;
    State* previous;
};

namespace {

thread_local LogoBudgetScope::State* current_budget = nullptr;
thread_local bool embedded_only = false;

}  // namespace

LogoBudgetScope::LogoBudgetScope(std::int64_t units, std::function<bool()> client_gone) : previous_(current_budget) {
    current_budget = new State{units, std::move(client_gone), previous_};
}

LogoBudgetScope::~LogoBudgetScope() {
    delete current_budget;
    current_budget = previous_;
}

EmbeddedLogosOnly::EmbeddedLogosOnly() : previous_(embedded_only) { embedded_only = true; }
EmbeddedLogosOnly::~EmbeddedLogosOnly() { embedded_only = previous_; }

namespace logo_budget {

bool take(std::int64_t units) {
    if (!current_budget) return true;
    if (units > current_budget->left) return false;
    current_budget->left -= units;
    return true;
}

bool client_gone() { return current_budget && current_budget->client_gone && current_budget->client_gone(); }

bool files_allowed() { return !embedded_only; }

}  // namespace logo_budget

}  // namespace vellora
