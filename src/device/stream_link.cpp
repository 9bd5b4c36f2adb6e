#include "device/stream_link.h"

#include <algorithm>
#include <stdexcept>

namespace vellora {

platform::ByteStream& StreamLink::stream() {
    if (!stream_) throw std::logic_error("liaison imprimante non ouverte");
    return *stream_;
}

std::string StreamLink::read(std::size_t max, LinkClock::time_point deadline) {
    if (!stream().can_receive()) return {};
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - LinkClock::now());
        // One last look without waiting once the deadline has come.
        std::string got = stream_->receive(max, std::max(left, std::chrono::milliseconds(0)));
        if (!got.empty() || left.count() <= 0) return got;
    }
}

void StreamLink::close() {
    stream().finish();
    after_finish();
    stream_.reset();
}

}  // namespace vellora
