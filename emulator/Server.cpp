#include "Server.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <list>

#include "Connection.h"

namespace torv::emulator {
namespace {

// Beyond this many clients new ones are turned away at once, so a flood of
// connections cannot exhaust the descriptors and stop the loop from accepting.
constexpr size_t MaxClients = 256;
constexpr size_t ReceiveChunk = 64 * 1024;

struct Client {
    int fd;
    Connection connection;
};

void AcceptClients(int listener, std::list<Client>& clients, Camera& camera) {
    for (;;) {
        int fd = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;  // drained, or out of descriptors: try again on the next wake-up
        if (clients.size() >= MaxClients) {
            close(fd);
            continue;
        }
        clients.push_back({fd, Connection(camera)});
    }
}

// Moves bytes both ways as far as the socket allows; false when the client is gone.
bool Exchange(Client& client, short events) {
    if (events & POLLIN) {
        std::array<uint8_t, ReceiveChunk> chunk;
        ssize_t received = recv(client.fd, chunk.data(), chunk.size(), 0);
        if (received == 0) return false;
        if (received < 0) return errno == EAGAIN || errno == EINTR;
        client.connection.Receive(std::span(chunk.data(), static_cast<size_t>(received)));
    }
    while (!client.connection.Pending().empty()) {
        std::span<const uint8_t> pending = client.connection.Pending();
        ssize_t sent = send(client.fd, pending.data(), pending.size(), MSG_NOSIGNAL);
        if (sent < 0) return errno == EAGAIN || errno == EINTR;
        client.connection.Sent(static_cast<size_t>(sent));
    }
    return true;
}

}  // namespace

bool Serve(const PublishedSocket& socket, int stopSignals, Camera& camera) {
    std::list<Client> clients;
    std::vector<pollfd> watched;
    for (;;) {
        watched.assign({{stopSignals, POLLIN, 0}, {socket.fd, POLLIN, 0}});
        for (const Client& client : clients) {
            short events = client.connection.WantsInput() ? POLLIN : 0;
            if (!client.connection.Pending().empty()) events |= POLLOUT;
            watched.push_back({client.fd, events, 0});
        }
        if (poll(watched.data(), watched.size(), -1) < 0) {
            if (errno == EINTR) continue;
            std::fprintf(stderr, "torv-camera: poll: %s\n", std::strerror(errno));
            for (Client& client : clients) close(client.fd);
            return false;
        }
        if (watched[0].revents != 0) break;
        size_t index = 2;
        for (auto it = clients.begin(); it != clients.end(); ++index) {
            short revents = watched[index].revents;
            // Input that arrived before a hang-up is still answered (a take-picture
            // request must not be lost); the hang-up shows as end of input then.
            bool gone =
                (revents & (POLLERR | POLLNVAL)) || ((revents & POLLHUP) && !(revents & POLLIN));
            bool alive = !gone && Exchange(*it, revents);
            if (alive && !it->connection.Finished()) {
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
