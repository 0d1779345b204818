// A TCP relay that adds a fixed delay to every byte, for timing the program
// against a database server as though it sat across a slow network:
//
//   latency_proxy LISTEN_PORT TARGET_HOST TARGET_PORT DELAY_MS
//
// It listens on 127.0.0.1:LISTEN_PORT and, for each connection it accepts,
// connects to TARGET_HOST:TARGET_PORT and relays the bytes both ways. Each
// direction holds what it read for DELAY_MS / 2 before passing it on, so a
// request and its answer gain DELAY_MS between them. The bytes of a direction
// leave in the order they came; a direction stops reading while it holds
// more than a bound, so a bulk transfer streams at the pace of the slower
// side instead of filling memory. One thread, one poll over every socket.
// It runs until killed; "listening" on standard output says it is ready, and
// each connection that ends gets a line there with its round trips (the
// times the client spoke again after the server had answered) and bytes.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <list>
#include <string>
#include <vector>

namespace {

constexpr size_t kReadSize = 64 * 1024;
constexpr size_t kHeldBound = 16 * 1024 * 1024;  // bytes held in one direction

int64_t nowMicros() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "latency_proxy: %s: %s\n", what, std::strerror(errno));
    std::exit(1);
}

void setNonBlocking(int fd) {
    const int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) {
        fail("fcntl");
    }
}

void setNoDelay(int fd) {
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

struct Chunk {
    int64_t due;  // when it may leave
    std::vector<char> bytes;
    size_t sent = 0;
};

// One way through a connection: from `from`, held, then written to `to`.
struct Direction {
    int from = -1;
    int to = -1;
    std::deque<Chunk> held;
    size_t heldBytes = 0;
    bool readDone = false;   // the sender closed its side
    bool writeDone = false;  // the far side has been told (shutdown)
    bool broken = false;

    bool wantsRead() const { return !readDone && !broken && heldBytes < kHeldBound; }
    bool due(int64_t now) const { return !held.empty() && held.front().due <= now; }
};

struct Connection {
    int client = -1;
    int server = -1;
    Direction up;    // client to server
    Direction down;  // server to client
    long long roundTrips = 0;
    long long bytesUp = 0;
    long long bytesDown = 0;
    bool serverSpokeLast = true;
    bool finished() const {
        return up.broken || down.broken || (up.writeDone && down.writeDone);
    }
};

int connectTo(const char* host, const char* port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, port, &hints, &found) != 0 || found == nullptr) {
        std::fprintf(stderr, "latency_proxy: cannot resolve %s:%s\n", host, port);
        return -1;
    }
    int fd = -1;
    for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
        fd = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (fd < 0) {
            continue;
        }
        if (connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
            break;
        }
        close(fd);
        fd = -1;
    }
    freeaddrinfo(found);
    if (fd < 0) {
        std::fprintf(stderr, "latency_proxy: cannot connect to %s:%s: %s\n", host, port,
                     std::strerror(errno));
        return -1;
    }
    setNoDelay(fd);
    setNonBlocking(fd);
    return fd;
}

// Reads what is there into a chunk due after the delay; the bytes read.
ssize_t readInto(Direction& d, int64_t delay) {
    std::vector<char> bytes(kReadSize);
    const ssize_t got = recv(d.from, bytes.data(), bytes.size(), 0);
    if (got > 0) {
        bytes.resize(size_t(got));
        d.heldBytes += bytes.size();
        d.held.push_back({nowMicros() + delay, std::move(bytes), 0});
    } else if (got == 0) {
        d.readDone = true;
    } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        d.broken = true;
    }
    return got;
}

// Writes the chunks that are due, in order, as far as the socket takes them.
void writeDue(Direction& d, int64_t now) {
    while (d.due(now)) {
        Chunk& c = d.held.front();
        const ssize_t put =
            send(d.to, c.bytes.data() + c.sent, c.bytes.size() - c.sent, MSG_NOSIGNAL);
        if (put < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                d.broken = true;
            }
            return;
        }
        c.sent += size_t(put);
        d.heldBytes -= size_t(put);
        if (c.sent < c.bytes.size()) {
            return;
        }
        d.held.pop_front();
    }
    if (d.readDone && d.held.empty() && !d.writeDone) {
        shutdown(d.to, SHUT_WR);
        d.writeDone = true;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: latency_proxy LISTEN_PORT TARGET_HOST TARGET_PORT DELAY_MS\n");
        return 2;
    }
    const int listenPort = std::atoi(argv[1]);
    const char* targetHost = argv[2];
    const char* targetPort = argv[3];
    const int64_t delay = int64_t(std::atoll(argv[4])) * 1000 / 2;  // microseconds each way
    if (listenPort <= 0 || listenPort > 65535 || delay < 0) {
        std::fprintf(stderr, "latency_proxy: a port from 1 to 65535 and a delay of 0 ms or more\n");
        return 2;
    }
    std::signal(SIGPIPE, SIG_IGN);

    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    if (listener < 0) {
        fail("socket");
    }
    const int on = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(listenPort));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0) {
        fail("bind");
    }
    if (listen(listener, 64) < 0) {
        fail("listen");
    }
    setNonBlocking(listener);
    std::printf("listening on 127.0.0.1:%d, %s:%s, %lld ms round trip\n", listenPort, targetHost,
                targetPort, static_cast<long long>(delay * 2 / 1000));
    std::fflush(stdout);

    std::list<Connection> connections;
    std::vector<pollfd> polled;
    for (;;) {
        // What each socket waits for, and the time to the next chunk due.
        const int64_t now = nowMicros();
        int64_t wait = -1;
        polled.clear();
        polled.push_back({listener, POLLIN, 0});
        for (Connection& c : connections) {
            short client = 0;
            short server = 0;
            for (Direction* d : {&c.up, &c.down}) {
                short& fromEvents = d->from == c.client ? client : server;
                short& toEvents = d->to == c.client ? client : server;
                if (d->wantsRead()) {
                    fromEvents |= POLLIN;
                }
                if (d->due(now)) {
                    toEvents |= POLLOUT;
                } else if (!d->held.empty()) {
                    const int64_t left = d->held.front().due - now;
                    wait = wait < 0 ? left : std::min(wait, left);
                }
            }
            // A socket with nothing to wait for is left out: one whose peer
            // has gone would otherwise wake the poll at once, over and over.
            polled.push_back({client != 0 ? c.client : -1, client, 0});
            polled.push_back({server != 0 ? c.server : -1, server, 0});
        }
        timespec timeout{};
        timespec* until = nullptr;
        if (wait >= 0) {
            timeout.tv_sec = time_t(wait / 1000000);
            timeout.tv_nsec = long(wait % 1000000) * 1000;
            until = &timeout;
        }
        if (ppoll(polled.data(), polled.size(), until, nullptr) < 0 && errno != EINTR) {
            fail("poll");
        }

        if ((polled[0].revents & POLLIN) != 0) {
            for (;;) {
                const int client = accept(listener, nullptr, nullptr);
                if (client < 0) {
                    break;
                }
                const int server = connectTo(targetHost, targetPort);
                if (server < 0) {
                    close(client);
                    continue;
                }
                setNoDelay(client);
                setNonBlocking(client);
                Connection& c = connections.emplace_back();
                c.client = client;
                c.server = server;
                c.up.from = c.down.to = client;
                c.up.to = c.down.from = server;
            }
        }
        // The connections polled above, in the same order (new ones come after).
        size_t at = 1;
        for (auto it = connections.begin(); it != connections.end() && at < polled.size();) {
            Connection& c = *it;
            const short clientEvents = polled[at].revents;
            const short serverEvents = polled[at + 1].revents;
            at += 2;
            for (Direction* d : {&c.up, &c.down}) {
                const short fromEvents = d->from == c.client ? clientEvents : serverEvents;
                if ((fromEvents & (POLLIN | POLLHUP | POLLERR)) != 0 && d->wantsRead()) {
                    const ssize_t got = readInto(*d, delay);
                    if (got > 0 && d == &c.up) {
                        c.roundTrips += c.serverSpokeLast ? 1 : 0;
                        c.serverSpokeLast = false;
                        c.bytesUp += got;
                    } else if (got > 0) {
                        c.serverSpokeLast = true;
                        c.bytesDown += got;
                    }
                }
            }
            const int64_t later = nowMicros();
            writeDue(c.up, later);
            writeDue(c.down, later);
            if (c.finished()) {
                std::printf("connection: %lld round trips, %lld bytes up, %lld bytes down\n",
                            c.roundTrips, c.bytesUp, c.bytesDown);
                std::fflush(stdout);
                close(c.client);
                close(c.server);
                it = connections.erase(it);
            } else {
                ++it;
            }
        }
    }
}
