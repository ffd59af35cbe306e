// SPDX-License-Identifier: MIT
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>

namespace gorlanth::testing {

/// A plain TCP connection to a loopback port, from a chosen loopback address, for requests no HTTP client
/// would send: split framing, bytes that trickle in, many connections at once, a reader that takes an answer
/// slowly (with a small `receiveBuffer`, in bytes; 0 leaves the system's).
class RawHttp {
  public:
    explicit RawHttp(int port, const char* from = "127.0.0.1", int receiveBuffer = 0) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Before the connection, so that the window it offers is small from the start.
        if (receiveBuffer > 0) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, from, &local.sin_addr);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~RawHttp() { Close(); }
    RawHttp(const RawHttp&) = delete;
    RawHttp& operator=(const RawHttp&) = delete;

    bool Connected() const { return connected_; }
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    /// False once the peer has closed.
    bool Send(const std::string& bytes) {
        return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    /// What arrives until the peer closes or `seconds` pass.
    std::string Read(double seconds) { return ReadUntil(seconds, false); }
    /// One whole answer (headers and a body of its Content-Length, or chunked to its last chunk), or what
    /// came before the peer closed or `seconds` passed.
    std::string ReadAnswer(double seconds) { return ReadUntil(seconds, true); }
    /// At most `most` bytes: what one read takes, once something arrives or `seconds` pass.
    std::string ReadSome(std::size_t most, double seconds) {
        pollfd p{fd_, POLLIN, 0};
        closed_ = false;
        if (::poll(&p, 1, static_cast<int>(seconds * 1000)) <= 0) return "";
        std::string text(most, '\0');
        const ssize_t n = ::recv(fd_, text.data(), most, 0);
        closed_ = n <= 0;
        text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        return text;
    }
    /// Whether the last Read() ended because the peer closed.
    bool PeerClosed() const { return closed_; }
    /// The status of the first answer in `text`; 0 without one.
    static int Status(const std::string& text) {
        if (text.rfind("HTTP/1.", 0) != 0 || text.size() < 12) return 0;
        return std::stoi(text.substr(9, 3));
    }

  private:
    std::string ReadUntil(double seconds, bool oneAnswer) {
        std::string text;
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        closed_ = false;
        while (!(oneAnswer && Whole(text)) && std::chrono::steady_clock::now() < end) {
            pollfd p{fd_, POLLIN, 0};
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (::poll(&p, 1, static_cast<int>(std::max<long long>(1, left.count()))) <= 0) continue;
            char buffer[4096];
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) {
                closed_ = true;
                break;
            }
            text.append(buffer, static_cast<std::size_t>(n));
        }
        return text;
    }
    static bool Whole(const std::string& text) {
        const auto head = text.find("\r\n\r\n");
        if (head == std::string::npos) return false;
        // A streamed body ends with its empty last chunk.
        if (const auto chunked = text.find("Transfer-Encoding: chunked");
            chunked != std::string::npos && chunked < head)
            return text.size() >= head + 9 && text.compare(text.size() - 5, 5, "0\r\n\r\n") == 0;
        std::size_t length = 0;
        for (const char* name : {"Content-Length: ", "content-length: "})
            if (auto at = text.find(name); at != std::string::npos && at < head)
                length = std::stoul(text.substr(at + 16));
        return text.size() >= head + 4 + length;
    }

    int fd_ = -1;
    bool connected_ = false;
    bool closed_ = false;
};

}  // namespace gorlanth::testing
