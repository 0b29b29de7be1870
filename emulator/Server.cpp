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
    bool hungUp = false;
};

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
bool Turn(Client& client, short revents, bool* answered) {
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
    *answered = client.connection.Process();
    if (*answered && !SendPending(client)) return false;
    return !client.connection.Finished();
}

// How long poll may wait: until the earliest idle deadline, not at all when a client
// may have another request buffered, for ever without clients.
int PollTimeout(const std::list<Client>& clients, bool moreWork,
                std::chrono::milliseconds idleTimeout) {
    if (moreWork) return 0;
    if (clients.empty()) return -1;
    auto oldest = std::min_element(clients.begin(), clients.end(), [](auto& a, auto& b) {
                      return a.lastActivity < b.lastActivity;
                  })->lastActivity;
    auto left = std::chrono::ceil<std::chrono::milliseconds>(oldest + idleTimeout - Clock::now());
    return static_cast<int>(std::max<long long>(left.count(), 0));
}

}  // namespace

bool Serve(const PublishedSocket& socket, int stopSignals, Camera& camera,
           std::chrono::milliseconds idleTimeout) {
    std::list<Client> clients;
    std::vector<pollfd> watched;
    bool moreWork = false;
    for (;;) {
        watched.assign({{stopSignals, POLLIN, 0}, {socket.fd, POLLIN, 0}});
        for (const Client& client : clients) {
            short events = client.connection.WantsInput() ? POLLIN : 0;
            if (!client.connection.Pending().empty()) events |= POLLOUT;
            watched.push_back({client.fd, events, 0});
        }
        if (poll(watched.data(), watched.size(), PollTimeout(clients, moreWork, idleTimeout)) < 0) {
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
            bool alive = !gone && Turn(*it, revents, &answered) && it->lastActivity > idleSince;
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
