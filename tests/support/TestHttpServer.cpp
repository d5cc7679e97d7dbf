/*
 * Runs a cpp-httplib server on a thread of its own and makes starting and stopping it predictable.
 * Start() binds first, so the port is known, then launches the listener and waits for it; Stop()
 * wakes stalled handlers, ends the listener and joins. _stopping, under its mutex, links Stop() to
 * handlers waiting in Stall(), while _listenEnded tells both waits that the listener has returned.
 */
#include "tests/support/TestHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace mf::test {

TestHttpServer::TestHttpServer() : _server(std::make_unique<httplib::Server>()) { Configure(); }

TestHttpServer::TestHttpServer(const std::string& certificateFile, const std::string& keyFile)
    : _server(std::make_unique<httplib::SSLServer>(certificateFile.c_str(), keyFile.c_str())), _tls(true) {
    Configure();
}

void TestHttpServer::Configure() {
    // Without these a request costs ~30 ms (Nagle) and stop() waits ~5 s for a kept-alive client.
    _server->set_tcp_nodelay(true);
    _server->set_keep_alive_max_count(1);
    _server->set_read_timeout(5, 0);
    _server->set_write_timeout(5, 0);
}

TestHttpServer::~TestHttpServer() { Stop(); }

bool TestHttpServer::Start(int port) {
    // A running server stays on its port, whatever `port` asks for.
    if (Running()) return true;
    if (!Valid()) return false;
    {
        std::lock_guard lock(_stallMutex);
        // Cleared for a restart, or Stall() would return at once.
        _stopping = false;
    }
    if (port == 0) {
        _port = _server->bind_to_any_port("127.0.0.1");
        if (_port <= 0) return false;
    } else {
        if (!_server->bind_to_port("127.0.0.1", port)) return false;
        _port = port;
    }
    // Must be reset before the thread starts: a true left from the last run would end the wait
    // below early.
    _listenEnded = false;
    _thread = std::thread([this] {
        _server->listen_after_bind();
        _listenEnded = true;
    });
    // stop() before the server runs does nothing and join() would then hang: wait until it runs.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!_server->is_running() && !_listenEnded && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!_server->is_running()) {
        // Joins the thread, so a failed start leaves Running() false.
        Stop();
        return false;
    }
    return true;
}

void TestHttpServer::Stop() {
    {
        std::lock_guard lock(_stallMutex);
        // Set before stop(), because the listener waits for its handlers before it returns.
        // Holding the mutex keeps a handler from missing the wake-up between its test and its
        // sleep.
        _stopping = true;
    }
    _stallWake.notify_all();
    if (!_thread.joinable()) return;
    // stop() only takes once the listener runs; repeat it (bounded) until the listener has returned.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    do {
        _server->stop();
        if (_listenEnded) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (std::chrono::steady_clock::now() < end);
    _thread.join();
}

std::string TestHttpServer::Url(std::string_view path) const {
    return (_tls ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(_port) + std::string(path);
}

bool TestHttpServer::Stall(std::chrono::milliseconds max) {
    std::unique_lock lock(_stallMutex);
    // The predicate ignores spurious wake-ups and returns true immediately if Stop() has already
    // begun.
    return _stallWake.wait_for(lock, max, [this] { return _stopping; });
}

int TestHttpServer::FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose; getsockname() then reads the choice. Any failure returns 0,
    // and closing the socket means the number is not reserved.
    addr.sin_port = 0;
    int port = 0;
    socklen_t len = sizeof(addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
        port = ntohs(addr.sin_port);
    }
    ::close(fd);
    return port;
}

}  // namespace mf::test
