// A server on 127.0.0.1 that is not an HTTP server: it answers one connection with fixed bytes and closes
// it, for clients that must name what came back. Stops (and frees its port) when destroyed.
#pragma once

#include <string>
#include <thread>

namespace mf::test {

class TestRawServer {
public:
    explicit TestRawServer(std::string reply);
    ~TestRawServer();
    TestRawServer(const TestRawServer&) = delete;
    TestRawServer& operator=(const TestRawServer&) = delete;

    int Port() const { return _port; }  // 0 when it could not listen
    std::string Url(const std::string& path = "") const { return "http://127.0.0.1:" + std::to_string(_port) + path; }

private:
    int _socket = -1;
    int _port = 0;
    std::thread _thread;
};

}  // namespace mf::test
