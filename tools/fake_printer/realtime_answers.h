#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vellora::tools {

// The states a fake printer can be scripted into; `silent` answers no status request.
enum class ScriptedState { online, paper_near_end, paper_out, cover_open, silent };

// The state named on the command line: en_ligne, papier_bientot_epuise,
// papier_epuise, capot_ouvert, muette.
std::optional<ScriptedState> scripted_state_named(std::string_view name);

// Finds the real-time status requests (DLE EOT 1 to 4) in a received stream
// as a printer does, whatever else surrounds them, and gives the answers of
// a printer in `state`. `scanned` is where the previous call stopped; it is
// moved past every request found, so a request split across two reads is
// answered once the rest arrives.
std::string realtime_answers(std::string_view received, std::size_t& scanned, ScriptedState state);

// True when `bytes` holds nothing but status requests (a status query, no job).
bool only_status_requests(std::string_view bytes);

}  // namespace vellora::tools
