// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>

namespace gorlanth::server {

/// What the kernel counts of one TCP connection's traffic.
struct TcpActivity {
    std::uint64_t bytesReceived = 0;
    /// Bytes this end sent that the peer acknowledged.
    std::uint64_t bytesAcked = 0;
    /// Milliseconds since data last came in, and went out.
    std::uint32_t lastReceivedMs = 0;
    std::uint32_t lastSentMs = 0;

    /// Whether the connection waits for a request that has not begun: nothing came at all, or the last
    /// thing that happened on it was an answer going out.
    bool WaitsForARequest() const {
        return bytesReceived == 0 || (bytesAcked > 0 && lastReceivedMs >= lastSentMs);
    }
};

/// The activity of the socket `fd`; nothing when it cannot say.
std::optional<TcpActivity> ActivityOf(int fd);

}  // namespace gorlanth::server
