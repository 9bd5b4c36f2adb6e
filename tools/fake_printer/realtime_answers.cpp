/*
 * Finds three-byte status requests in a byte stream and builds the one-byte replies of a printer
 * in a scripted state. One test, is_request, serves both the search through a growing stream and
 * the check that a whole connection held only requests.
 */
#include "realtime_answers.h"

#include <cstdint>

namespace vellora::tools {

namespace {

bool is_request(std::string_view bytes, std::size_t at) {
    // The length test comes first, so a request cut short at the end is no match and nothing is
    // read past it.
    return at + 2 < bytes.size() && bytes[at] == 0x10 && bytes[at + 1] == 0x04 && bytes[at + 2] >= 1 &&
           bytes[at + 2] <= 4;
}

// Status bytes: bits 1 and 4 always set; the others as the state has them.
std::uint8_t answer(ScriptedState state, int n) {
    // 0x12 is bits 1 and 4 alone; paper_out with n = 4 adds 0x60 and gives 0x72.
    std::uint8_t byte = 0x12;
    switch (state) {
        case ScriptedState::paper_near_end:
            if (n == 4) byte |= 0x0C;
            break;
        case ScriptedState::paper_out:
            if (n == 1) byte |= 0x08;  // off line
            if (n == 2) byte |= 0x20;  // stopped at paper end
            if (n == 4) byte |= 0x60;
            break;
        case ScriptedState::cover_open:
            if (n == 1) byte |= 0x08;
            if (n == 2) byte |= 0x04;
            break;
        case ScriptedState::online:
        case ScriptedState::silent: break;
    }
    return byte;
}

}  // namespace

std::optional<ScriptedState> scripted_state_named(std::string_view name) {
    if (name == "en_ligne") return ScriptedState::online;
    if (name == "papier_bientot_epuise") return ScriptedState::paper_near_end;
    if (name == "papier_epuise") return ScriptedState::paper_out;
    if (name == "capot_ouvert") return ScriptedState::cover_open;
    if (name == "muette") return ScriptedState::silent;
    return std::nullopt;
}

std::string realtime_answers(std::string_view received, std::size_t& scanned, ScriptedState state) {
    std::string answers;
    while (scanned + 2 < received.size()) {
        if (!is_request(received, scanned)) {
            // Moves by one byte, since a request may start at any offset.
            ++scanned;
            continue;
        }
        if (state != ScriptedState::silent) answers += static_cast<char>(answer(state, received[scanned + 2]));
        // Runs for the silent state too, so requests passed over then are not answered after a
        // state change.
        scanned += 3;
    }
    return answers;
}

bool only_status_requests(std::string_view bytes) {
    // Empty input gives true. Six bytes can be two requests, but a seventh fails the length test
    // and gives false.
    for (std::size_t at = 0; at < bytes.size(); at += 3) {
        if (!is_request(bytes, at)) return false;
    }
    return true;
}

}  // namespace vellora::tools
