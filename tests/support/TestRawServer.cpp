/*
 * Listens on a loopback port and answers from a background thread: each accepted connection gets
 * one read of at most 4096 bytes, whatever they hold, then the fixed reply, then a close.
 */
#include "tests/support/TestRawServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace mf::test {

TestRawServer::TestRawServer(std::string reply) {
    _socket = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (_socket < 0 || bind(_socket, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(_socket, 4) != 0)
        return;
    // The address was bound with port 0, so the kernel chose a free port; this reads it back, in
    // network byte order, for Port() and Url().
    getsockname(_socket, reinterpret_cast<sockaddr*>(&address), &size);
    _port = ntohs(address.sin_port);
    _thread = std::thread([this, reply = std::move(reply)] {
        // Every connection until the server is destroyed gets the same bytes.
        for (;;) {
            const int peer = accept(_socket, nullptr, nullptr);
            if (peer < 0) return;
            char buffer[4096];
            (void)!read(peer, buffer, sizeof buffer);
            (void)!write(peer, reply.data(), reply.size());
            close(peer);
        }
    });
}

TestRawServer::~TestRawServer() {
    if (_socket >= 0) {
        shutdown(_socket, SHUT_RDWR);  // ends a waiting accept()
        close(_socket);
    }
    if (_thread.joinable()) _thread.join();
}

}  // namespace mf::test
