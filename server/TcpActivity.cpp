// SPDX-License-Identifier: MIT
#include "server/TcpActivity.h"

// The kernel's own header: the C library's tcp_info stops before the byte counts.
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace gorlanth::server {

std::optional<TcpActivity> ActivityOf(int fd) {
    tcp_info info{};
    socklen_t length = sizeof info;
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0) return std::nullopt;
    // An older kernel fills less: without the counts nothing can be told.
    if (length < offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received)
        return std::nullopt;
    TcpActivity a;
    a.bytesReceived = info.tcpi_bytes_received;
    a.bytesAcked = info.tcpi_bytes_acked;
    a.lastReceivedMs = info.tcpi_last_data_recv;
    a.lastSentMs = info.tcpi_last_data_sent;
    return a;
}

}  // namespace gorlanth::server
