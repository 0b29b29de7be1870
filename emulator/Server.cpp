#include "Server.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <list>
#include <optional>

#include "Connection.h"

namespace torv::emulator {
namespace {

using Clock = std::chrono::steady_clock;

// The most clients served at once, so a flood of connections cannot exhaust the
// descriptors; a new client beyond it takes the place of an idle one (Evictable).
constexpr size_t MaxClients = 256;
constexpr size_t ReceiveChunk = 16 * 1024;

struct Client {
    int fd;
    Connection connection;
    Clock::time_point lastActivity;
    // The answer waiting in the connection leaves no sooner: the link is still carrying it.
    Clock::time_point answerDue{};
    bool hungUp = false;
};

bool AnswerDue(const Client& client, Clock::time_point now) {
    return !client.connection.Pending().empty() && client.answerDue <= now;
}

// The process at the other end, which owns the transfers the client starts.
ClientId PeerOf(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 ? peer.pid : -1;
}

// The client a full server lets go for a new one: never one in the middle of a request;
// of the others, first one that never opened an endpoint (a flood of bare connections),
// then the one idle longest. None when every client is at work.
std::list<Client>::iterator Evictable(std::list<Client>& clients) {
    auto chosen = clients.end();
    for (auto it = clients.begin(); it != clients.end(); ++it) {
        if (it->connection.InRequest()) continue;
        const auto before = [](const Client& a, const Client& b) {
            if (a.connection.Opened() != b.connection.Opened()) return !a.connection.Opened();
            return a.lastActivity < b.lastActivity;
        };
        if (chosen == clients.end() || before(*it, *chosen)) chosen = it;
    }
    return chosen;
}

void AcceptClients(int listener, std::list<Client>& clients, Camera& camera) {
    for (;;) {
        int fd = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;  // drained, or out of descriptors: try again on the next wake-up
        if (clients.size() >= MaxClients) {
            const auto evicted = Evictable(clients);
            if (evicted == clients.end()) {
                close(fd);
                continue;
            }
            close(evicted->fd);
            clients.erase(evicted);
        }
        clients.push_back({fd, Connection(camera, PeerOf(fd)), Clock::now()});
    }
}

// Sends what the socket takes now; false when the client is gone.
bool SendPending(Client& client) {
    if (!AnswerDue(client, Clock::now())) return true;
    while (!client.connection.Pending().empty()) {
        std::span<const uint8_t> pending = client.connection.Pending();
        ssize_t sent = send(client.fd, pending.data(), pending.size(), MSG_NOSIGNAL);
        if (sent < 0) return errno == EAGAIN || errno == EINTR;
        client.connection.Sent(static_cast<size_t>(sent));
        client.lastActivity = Clock::now();
    }
    return true;
}

// One turn of one client: take its input, send what waits, answer at most one
// request. False when the connection is to be closed; *answered tells whether a
// request was answered, after which another may already be waiting.
bool Turn(Client& client, Link& link, short revents, bool* answered) {
    if (revents & POLLIN) {
        std::array<uint8_t, ReceiveChunk> chunk;
        ssize_t received = recv(client.fd, chunk.data(), chunk.size(), 0);
        if (received == 0) client.hungUp = true;
        if (received < 0 && errno != EAGAIN && errno != EINTR) return false;
        if (received > 0) {
            client.connection.Receive(std::span(chunk.data(), static_cast<size_t>(received)));
            client.lastActivity = Clock::now();
        }
    }
    if (client.hungUp) {
        // Requests that arrived before the hang-up are still carried out (a
        // take-picture must not be lost); nobody is left to read the replies.
        while (client.connection.Process())
            client.connection.Sent(client.connection.Pending().size());
        return false;
    }
    if (!SendPending(client)) return false;
    // The camera's own work on a request is part of the link's turnaround, not after it.
    const Clock::time_point arrived = Clock::now();
    *answered = client.connection.Process();
    if (const std::optional<size_t> bytes = client.connection.LinkBytes(); *answered && bytes) {
        client.answerDue = link.AnswerDue(arrived, *bytes);
        // A client waiting for an answer still on the link is not idle.
        client.lastActivity = std::max(client.lastActivity, client.answerDue);
    }
    if (*answered && !SendPending(client)) return false;
    return !client.connection.Finished();
}

// How long poll may wait: until the earliest idle deadline or answer the link delivers,
// not at all when a client may have another request buffered, for ever without clients.
// Kept to the microsecond, since a link's answers are due every few milliseconds.
std::optional<timespec> PollTimeout(const std::list<Client>& clients, bool moreWork,
                                    std::chrono::milliseconds idleTimeout) {
    if (moreWork) return timespec{};
    if (clients.empty()) return std::nullopt;
    const Clock::time_point now = Clock::now();
    Clock::time_point wake = Clock::time_point::max();
    for (const Client& client : clients) {
        wake = std::min(wake, client.lastActivity + idleTimeout);
        // An answer already due waits for its socket to take it, not for the clock.
        if (!client.connection.Pending().empty() && client.answerDue > now)
            wake = std::min(wake, client.answerDue);
    }
    const auto left =
        std::chrono::ceil<std::chrono::microseconds>(std::max(wake - now, Clock::duration::zero()));
    const auto seconds = std::chrono::floor<std::chrono::seconds>(left);
    return timespec{static_cast<time_t>(seconds.count()),
                    static_cast<long>(std::chrono::nanoseconds(left - seconds).count())};
}

}  // namespace

bool Serve(const PublishedSocket& socket, int stopSignals, Camera& camera, Link& link,
           std::chrono::milliseconds idleTimeout) {
    std::list<Client> clients;
    std::vector<pollfd> watched;
    bool moreWork = false;
    for (;;) {
        watched.assign({{stopSignals, POLLIN, 0}, {socket.fd, POLLIN, 0}});
        const Clock::time_point now = Clock::now();
        for (const Client& client : clients) {
            short events = client.connection.WantsInput() ? POLLIN : 0;
            if (AnswerDue(client, now)) events |= POLLOUT;
            watched.push_back({client.fd, events, 0});
        }
        const std::optional<timespec> timeout = PollTimeout(clients, moreWork, idleTimeout);
        if (ppoll(watched.data(), watched.size(), timeout ? &*timeout : nullptr, nullptr) < 0) {
            if (errno == EINTR) continue;
            std::fprintf(stderr, "torv-camera: poll: %s\n", std::strerror(errno));
            for (Client& client : clients) close(client.fd);
            return false;
        }
        if (watched[0].revents != 0) break;
        moreWork = false;
        const Clock::time_point idleSince = Clock::now() - idleTimeout;
        size_t index = 2;
        for (auto it = clients.begin(); it != clients.end(); ++index) {
            short revents = watched[index].revents;
            // Input that arrived before a hang-up is still answered: the hang-up shows
            // as end of input once the input has been read.
            bool gone = revents & (POLLERR | POLLNVAL);
            if ((revents & POLLHUP) && !(revents & POLLIN)) it->hungUp = true;
            bool answered = false;
            bool alive =
                !gone && Turn(*it, link, revents, &answered) && it->lastActivity > idleSince;
            moreWork = moreWork || answered;
            if (alive) {
                ++it;
                continue;
            }
            close(it->fd);
            it = clients.erase(it);
        }
        if (watched[1].revents & POLLIN) AcceptClients(socket.fd, clients, camera);
    }
    for (Client& client : clients) close(client.fd);
    return true;
}

}  // namespace torv::emulator
