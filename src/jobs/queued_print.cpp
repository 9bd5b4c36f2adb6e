#include "jobs/queued_print.h"

#include <httplib.h>

#include <cctype>
#include <string_view>

#include "api/http/json_io.h"
#include "base/json.h"
#include "platform/sha256.h"
#include "queue/print_queue.h"
#include "utils/log.h"

namespace vellora {

namespace {

constexpr std::int64_t DEFAULT_EXPIRES_IN_S = 600;
constexpr std::int64_t MAX_EXPIRES_IN_S = 86'400;
constexpr std::size_t MAX_IDEMPOTENCY_KEY_CHARACTERS = 128;

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

bool same_token(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

std::size_t utf8_characters(std::string_view text) {
    std::size_t count = 0;
    for (unsigned char c : text) count += (c & 0xC0) != 0x80;
    return count;
}

// The time to live in ms; nothing (after a 400) for a value out of range.
std::optional<std::int64_t> expires_in_ms(const Json& body, httplib::Response& res) {
    auto it = body.find("expires_in");
    if (it == body.end()) return DEFAULT_EXPIRES_IN_S * 1000;
    if (!it->is_number_integer() || it->get<std::int64_t>() < 1 || it->get<std::int64_t>() > MAX_EXPIRES_IN_S) {
        send_json_error(res, 400, "'expires_in' doit être un nombre entier de secondes entre 1 et 86400");
        return std::nullopt;
    }
    return it->get<std::int64_t>() * 1000;
}

// The request as the idempotency check compares it: the route and the body.
std::string request_fingerprint(const httplib::Request& req) {
    platform::Sha256 hash;
    hash.update(req.path);
    hash.update(std::string_view("\n", 1));
    hash.update(req.body);
    return hash.hex_digest();
}

void send_accepted(httplib::Response& res, const queue::JobInfo& job) {
    res.set_header("Location", "/jobs/" + job.job_id);
    res.set_header("Preference-Applied", "respond-async");
    send_json(res, 202,
              {{"status", "accepted"}, {"job_id", job.job_id}, {"state", std::string(queue::state_name(job.state))}});
}

}  // namespace

bool queue_requested(const httplib::Request& req) {
    const std::size_t count = req.get_header_value_count("Prefer");
    for (std::size_t n = 0; n < count; ++n) {
        const std::string value = req.get_header_value("Prefer", n);
        std::string_view rest = value;
        while (!rest.empty()) {
            const std::size_t comma = rest.find(',');
            const std::string_view preference = rest.substr(0, comma);
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
            // A preference may carry a value or parameters: "respond-async; x=y".
            if (same_token(trimmed(preference.substr(0, preference.find_first_of(";="))), "respond-async")) {
                return true;
            }
        }
    }
    return false;
}

void accept_queued_job(const httplib::Request& req, httplib::Response& res, const Json& body, const Bytes& job,
                       const queue::PrintTarget& target) {
    const auto ttl = expires_in_ms(body, res);
    if (!ttl) return;
    std::optional<std::string> key;
    if (req.has_header("Idempotency-Key")) {
        key = req.get_header_value("Idempotency-Key");
        if (key->empty() || utf8_characters(*key) > MAX_IDEMPOTENCY_KEY_CHARACTERS) {
            return send_json_error(res, 400, "L'en-tête Idempotency-Key doit avoir de 1 à 128 caractères");
        }
    }
    queue::PrintQueue* print_queue = queue::active_print_queue();
    if (!print_queue) return send_json_error(res, 503, "File d'attente des impressions indisponible");

    queue::NewJob entry;
    entry.bytes = job;
    entry.target = target.description;
    entry.target_key = target.key;
    entry.printer = target.printer;
    entry.expires_in_ms = *ttl;
    entry.idempotency_key = key;
    entry.body_hash = request_fingerprint(req);
    const queue::AddOutcome outcome = print_queue->store().add(entry, print_queue->now_ms());
    switch (outcome.status) {
        case queue::AddStatus::accepted:
            logger().info("Travail " + outcome.job->job_id + " mis en file d'attente pour " + target.printer);
            print_queue->dispatcher().submit(target.key);
            return send_accepted(res, *outcome.job);
        case queue::AddStatus::repeated:
            return send_accepted(res, *outcome.job);
        case queue::AddStatus::key_reused:
            return send_json_error(res, 422, "Cette clé d'idempotence a déjà servi pour une autre requête");
        case queue::AddStatus::full:
            return send_json_error(res, 503,
                                   "File d'attente pleine : réessayez plus tard");
    }
}

}  // namespace vellora
