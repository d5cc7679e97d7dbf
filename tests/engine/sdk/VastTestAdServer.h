// A test ad server on 127.0.0.1: documents, media files and answers by path from a table the test
// fills, and a log of every hit on its tracking paths (/t/...), in arrival order. Documents may say
// {base} for the server's own "http://127.0.0.1:PORT".
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/TestHttpServer.h"

namespace mf::test {

class VastTestAdServer {
public:
    struct Answer {
        Answer() = default;
        Answer(int status_, std::string body_, std::string contentType_ = "application/xml", int stallMs_ = 0,
               int failFirst_ = 0)
            : status(status_),
              body(std::move(body_)),
              contentType(std::move(contentType_)),
              stallMs(stallMs_),
              failFirst(failFirst_) {}
        int status = 200;
        std::string body;
        std::string contentType = "application/xml";
        int stallMs = 0;    // hang this long before answering (released when the server stops)
        int failFirst = 0;  // answer 500 to this many requests first
        // When set, makes the body of the n-th request (from 1) to this path instead of `body`.
        std::function<std::string(int n)> bodyFor;
        // A body that never ends (sent in pieces until the client lets go or the server stops).
        bool endless = false;
    };

    VastTestAdServer();
    bool Start(int port = 0);
    void Stop() { _http.Stop(); }
    int Port() const { return _http.Port(); }
    std::string Url(const std::string& path) const { return _http.Url(path); }

    // Before Start or while serving; counts the path's requests from 0 again.
    void Set(const std::string& path, Answer answer);
    void Xml(const std::string& path, const std::string& body) { Set(path, {200, body}); }

    // Tracking hits as "path" or "path?c=CODE" (the error code), in the order they arrived.
    std::vector<std::string> Hits() const;
    // Every request to a non-tracking path, with its query string.
    std::vector<std::string> Requests() const;
    int Count(const std::string& hit) const;
    void ClearLog();

private:
    TestHttpServer _http;
    mutable std::mutex _mutex;
    std::map<std::string, Answer> _answers;
    std::map<std::string, int> _served;
    std::vector<std::string> _hits;
    std::vector<std::string> _requests;
};

// A PNG of w x h: the left half `left`, the right half `right` (RGB), with a 2-pixel white frame.
std::string MakeTestPng(int w, int h, const uint8_t left[3], const uint8_t right[3]);

// InLine documents for the usual cases; every tracking URL points at {base}/t/NAME/...
// `mediaFilesXml` goes inside the Linear creative, `companionXml` after it.
std::string InLineDocument(const std::string& name, const std::string& mediaFilesXml, const std::string& companionXml,
                           const std::string& duration, const std::string& skipoffset = "");
// <MediaFiles> with one file.
std::string VideoCreative(const std::string& mediaPath, const std::string& type, int w, int h);
// A companion <Creative> with a PNG; with a name, its creativeView pings {base}/t/NAME/companionView.
std::string ImageCreative(const std::string& imagePath, int w, int h, const std::string& name = "");
// A NonLinear <Creative> with a PNG, whose creativeView and close ping {base}/t/NAME/nonLinearView and
// /nonLinearClose, and whose click pings /nonLinearClick and opens https://games.example/NAME/card.
std::string NonLinearCreative(const std::string& name, const std::string& imagePath, int w, int h);
// MediaFiles the game cannot play (Flash), for ads whose picture is a companion.
extern const char* const UNPLAYABLE_MEDIA;
// `attributes` go on the <Wrapper> element (allowMultipleAds="true", ...).
std::string WrapperDocument(const std::string& name, const std::string& nextUrl, const std::string& attributes = "");

}  // namespace mf::test
