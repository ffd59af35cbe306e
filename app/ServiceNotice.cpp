// SPDX-License-Identifier: MIT
#include "app/ServiceNotice.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>

namespace gorlanth {

// Sends one datagram to a Unix socket named by the environment, turning down unusable names before
// a descriptor is opened.
bool NotifyServiceManager(const std::string& state, const std::function<const char*(const char*)>& getEnv) {
    const char* where = getEnv("NOTIFY_SOCKET");
    if (!where || (where[0] != '/' && where[0] != '@')) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t length = std::strlen(where);
    // An equal length is refused too, which leaves a path room for its final zero byte.
    if (length >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, where, length);
    // An abstract socket's name starts with a zero byte where the "@" stands, and has no terminator.
    if (where[0] == '@') address.sun_path[0] = '\0';
    // A path counts its final zero byte and an abstract name does not: "/run/n" adds 7 to the
    // offset, "@abc" adds 4.
    const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + length + (where[0] == '/'));
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const ssize_t sent = ::sendto(fd, state.data(), state.size(), MSG_NOSIGNAL,
                                  reinterpret_cast<const sockaddr*>(&address), size);
    ::close(fd);
    return sent == static_cast<ssize_t>(state.size());
}

}  // namespace gorlanth
