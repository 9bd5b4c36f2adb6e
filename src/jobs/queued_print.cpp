#include "jobs/queued_print.h"

#include <cstdint>

#include "platform/sha256.h"
#include "queue/print_queue.h"
#include "utils/log.h"

namespace vellora::jobs {

namespace {

constexpr std::int64_t DEFAULT_EXPIRES_IN_S = 600;
constexpr std::int64_t MAX_EXPIRES_IN_S = 86'400;
constexpr std::size_t MAX_IDEMPOTENCY_KEY_CHARACTERS = 128;

std::size_t utf8_characters(std::string_view text) {
    std::size_t count = 0;
    for (unsigned char c : text) count += (c & 0xC0) != 0x80;
    return count;
}

// The time to live in ms; nothing for a value out of range.
std::optional<std::int64_t> expires_in_ms(const Json& body) {
    auto it = body.find("expires_in");
    if (it == body.end()) return DEFAULT_EXPIRES_IN_S * 1000;
    if (!it->is_number_integer() || it->get<std::int64_t>() < 1 || it->get<std::int64_t>() > MAX_EXPIRES_IN_S) {
        return std::nullopt;
    }
    return it->get<std::int64_t>() * 1000;
}

Answer accepted(const queue::JobInfo& job) {
    return {202,
            {{"status", "accepted"}, {"job_id", job.job_id}, {"state", std::string(queue::state_name(job.state))}},
            {},
            job.job_id};
}

}  // namespace

std::string request_fingerprint(std::string_view route, std::string_view body_text) {
    platform::Sha256 hash;
    hash.update(route);
    hash.update(std::string_view("\n", 1));
    hash.update(body_text);
    return hash.hex_digest();
}

Answer queue_job(queue::PrintQueue* print_queue, const Json& body, const Bytes& job, const PrintTarget& target,
                 const QueueRequest& request) {
    const auto ttl = expires_in_ms(body);
    if (!ttl) return error_answer(400, "'expires_in' doit être un nombre entier de secondes entre 1 et 86400");
    const auto& key = request.idempotency_key;
    if (key && (key->empty() || utf8_characters(*key) > MAX_IDEMPOTENCY_KEY_CHARACTERS)) {
        return error_answer(400, "L'en-tête Idempotency-Key doit avoir de 1 à 128 caractères");
    }
    if (!print_queue) return error_answer(503, std::string(QUEUE_UNAVAILABLE));

    queue::NewJob entry;
    entry.bytes = job;
    entry.target = to_json(target).dump();
    entry.target_key = target_key(target);
    entry.printer = target.name;
    entry.expires_in_ms = *ttl;
    entry.idempotency_key = key;
    entry.body_hash = request.fingerprint;
    const queue::AddOutcome outcome = print_queue->store().add(entry, print_queue->now_ms());
    switch (outcome.status) {
        case queue::AddStatus::accepted:
            logger().info("Travail " + outcome.job->job_id + " mis en file d'attente pour " + target.name);
            print_queue->dispatcher().submit(entry.target_key);
            break;
        case queue::AddStatus::repeated: break;
        case queue::AddStatus::key_reused:
            return error_answer(422, "Cette clé d'idempotence a déjà servi pour une autre requête");
        case queue::AddStatus::full: return error_answer(503, "File d'attente pleine : réessayez plus tard");
    }
    return accepted(*outcome.job);
}

}  // namespace vellora::jobs
