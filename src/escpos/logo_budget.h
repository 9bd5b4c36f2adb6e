#pragma once

#include <cstdint>
#include <functional>

namespace vellora {

// What the logos of one request may cost. Decoding is charged in pixel units
// (a pixel of a 16-bit picture counts twice: its buffers are twice as large)
// before any pixel is decoded. The widest paper (576 dots) over the longest
// job the preview draws (12.5 m, 100,000 dots): far more than any real
// receipt prints, and about seven pictures at the per-picture bound, which
// keeps a request under 2 s of CPU (twice as much took 2.9 s).
inline constexpr std::int64_t REQUEST_LOGO_UNITS = std::int64_t{576} * 100'000;

// One request's allowance, for logos decoded on this thread while the scope
// lives. `client_gone` (optional) tells when the caller has left, so the
// work stops. Without a scope, only the per-picture bound applies.
class LogoBudgetScope {
public:
    explicit LogoBudgetScope(std::int64_t units, std::function<bool()> client_gone = {});
    ~LogoBudgetScope();
    LogoBudgetScope(const LogoBudgetScope&) = delete;
    LogoBudgetScope& operator=(const LogoBudgetScope&) = delete;

    struct State;  // the allowance left, in logo_budget.cpp

private:
    State* previous_;
};

// While it lives, logos decoded on this thread come only from embedded data
// (Base64 or a data URL): a text that is none is never opened as a file path.
class EmbeddedLogosOnly {
public:
    EmbeddedLogosOnly();
    ~EmbeddedLogosOnly();
    EmbeddedLogosOnly(const EmbeddedLogosOnly&) = delete;
    EmbeddedLogosOnly& operator=(const EmbeddedLogosOnly&) = delete;

private:
    bool previous_;
};

namespace logo_budget {

// Takes `units` from this thread's allowance; false (nothing taken) when
// the allowance is short. Always true without a scope.
bool take(std::int64_t units);
// True when a scope's caller has gone.
bool client_gone();
bool files_allowed();

}  // namespace logo_budget

}  // namespace vellora
