// The HTTP client against a real server on 127.0.0.1: what arrives, what is refused before any I/O, and
// that every limit (redirects, time, body size) ends an exchange with the failure it names.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/net/HttpClient.h"
#include "tests/support/TestHttpServer.h"
#include "tests/support/TestRawServer.h"

namespace mf::test {
namespace {

using namespace std::chrono_literals;

// Sends requests through PerformHttpRequest and HttpExchange to a local server whose routes give
// plain answers, errors, redirects, stalls and bodies with or without an announced size. SetUp
// registers the routes and starts the server; a test then fills an HttpRequest, usually starting
// from Get, sets the limit it is about and judges the HttpResponse. Handlers run while the test
// waits for their answer, so the counters and the cancel flag they share with it are atomic. The
// tests without the fixture check URL joining, Retry-After, answers that are not HTTP, several
// threads and certificates, with servers of their own where they need one.
class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& r = server.Routes();
        r.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("X-Field", "forty");
            res.set_content("hi there", "text/plain");
        });
        r.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("no such page", "text/plain");
        });
        r.Get("/broken", [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
        r.Post("/echo", [this](const httplib::Request& req, httplib::Response& res) {
            ++requests;
            // The fields always come in this order, and a header that did not arrive leaves its
            // field empty, so one string comparison covers both what was sent and what was not.
            std::string seen = req.get_header_value("Authorization") + "|" + req.get_header_value("Content-Type") +
                               "|" + req.get_header_value("User-Agent") + "|" + req.body;
            res.set_content(seen, "text/plain");
        });
        // /hop/N redirects to /hop/N-1; /hop/0 answers.
        r.Get(R"(/hop/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            const int n = std::stoi(req.matches[1]);
            if (n == 0) {
                res.set_content("landed", "text/plain");
            } else {
                // Without a status argument set_redirect answers 302, which is the status the
                // limit test expects when a chain is not followed to its end.
                res.set_redirect("/hop/" + std::to_string(n - 1));
            }
        });
        // /moved/CODE answers CODE towards /landing, which tells what arrived there.
        auto moved = [](const httplib::Request& req, httplib::Response& res) {
            res.set_redirect("/landing", std::stoi(req.matches[1]));
        };
        r.Get(R"(/moved/(\d+))", moved);
        r.Post(R"(/moved/(\d+))", moved);
        auto landing = [](const httplib::Request& req, httplib::Response& res) {
            // Echoing the method and the body shows whether a redirected POST arrived as a POST
            // and with its content.
            res.set_content(req.method + " " + req.body, "text/plain");
        };
        r.Get("/landing", landing);
        r.Post("/landing", landing);
        r.Get("/to-file",
              [](const httplib::Request&, httplib::Response& res) { res.set_redirect("file:///etc/passwd"); });
        r.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
            // Ten seconds is far beyond the 200 ms the timeout test allows, so the answer cannot
            // win that race.
            server.Stall(10s);
            res.set_content("late", "text/plain");
        });
        r.Get("/cancel-me", [this](const httplib::Request&, httplib::Response& res) {
            cancel = true;  // the client is waiting for this answer now
            server.Stall(10s);
            res.set_content("late", "text/plain");
        });
        r.Get(R"(/bytes/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(std::string(std::stoul(req.matches[1]), 'x'), "application/octet-stream");
        });
        // No Content-Length: the client only learns the size while the body arrives.
        r.Get(R"(/chunked/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            const size_t total = std::stoul(req.matches[1]);
            // The provider is called again and again, and each call sends at most 256 bytes: a
            // body of 1000 goes out as 256, 256, 256 and 232, and the call after that ends it. The
            // count of bytes sent lives in the lambda, which is made anew for each request, so
            // requests do not disturb each other.
            res.set_chunked_content_provider("application/octet-stream",
                                             [total, sent = size_t{0}](size_t, httplib::DataSink& sink) mutable {
                                                 if (sent >= total) {
                                                     sink.done();
                                                     return true;
                                                 }
                                                 const std::string piece(std::min<size_t>(256, total - sent), 'y');
                                                 sent += piece.size();
                                                 return sink.write(piece.data(), piece.size());
                                             });
        });
        // This runs before a route is looked up, so requests to unknown paths are counted too.
        // Returning Unhandled lets the normal routing go on.
        server.Routes().set_pre_routing_handler([this](const httplib::Request&, httplib::Response&) {
            ++anyRequests;
            return httplib::Server::HandlerResponse::Unhandled;
        });
        // Starting comes last, so that no request can arrive while routes are still being added.
        // The ASSERT keeps a test from running without its server.
        ASSERT_TRUE(server.Start());
    }

    // Sets the Url alone and leaves the rest at its defaults. Tests that post start from it as
    // well and change Method afterwards.
    HttpRequest Get(const std::string& path) {
        HttpRequest q;
        q.Url = server.Url(path);
        return q;
    }

    TestHttpServer server;
    std::atomic<int> requests{0};
    // Tells whether anything reached the server at all, which is how tests prove that a refused or
    // cancelled request was never sent.
    std::atomic<int> anyRequests{0};
    // Raised by the /cancel-me handler and watched by the client through HttpRequest::Cancel.
    std::atomic<bool> cancel{false};
};

TEST_F(HttpClientTest, AnswersArriveWithTheirStatusBodyAndHeaders) {
    struct Case {
        const char* path;
        int status;
        const char* body;
    };
    for (const Case& c : {Case{"/hello", 200, "hi there"}, Case{"/missing", 404, "no such page"},
                          Case{"/broken", 500, ""}, Case{"/nowhere", 404, ""}}) {
        SCOPED_TRACE(c.path);
        const HttpResponse r = PerformHttpRequest(Get(c.path));
        // An error status is still an answer: 404 and 500 come back without a Failure, and only
        // Succeeded tells them from a 200.
        EXPECT_EQ(r.Failure, HttpFailure::None) << r.Error;
        EXPECT_TRUE(r.Answered());
        EXPECT_TRUE(r.Error.empty());
        EXPECT_EQ(r.Status, c.status);
        EXPECT_EQ(r.Succeeded(), c.status == 200);
        // This skips the body of /nowhere alone. No route writes that answer, so its text is up to
        // the server library.
        if (c.status != 404 || std::string(c.body) != "") {
            EXPECT_EQ(r.Body, c.body);
        }
    }
    const HttpResponse r = PerformHttpRequest(Get("/hello"));
    // Names are matched without regard to case: the field is sent as X-Field and found under two
    // other spellings. An absent field gives no value, which a caller can tell from an empty one.
    ASSERT_TRUE(r.Header("x-field").has_value());
    EXPECT_EQ(*r.Header("X-FIELD"), "forty");
    EXPECT_EQ(r.Header("Content-Type").value_or(""), "text/plain");
    EXPECT_FALSE(r.Header("x-absent").has_value());
}

TEST_F(HttpClientTest, PostCarriesBodyHeadersBasicAuthAndTheGamesUserAgent) {
    HttpRequest q;
    q.Method = HttpMethod::Post;
    q.Url = server.Url("/echo");
    q.Headers = {{"Content-Type", "application/json"}};
    q.Body = R"({"batch":[]})";
    // Basic authentication joins name and password with a colon, and the colon stays even when the
    // password is empty.
    q.BasicAuth = HttpBasicAuth{"writekey", ""};
    const HttpResponse r = PerformHttpRequest(q);
    ASSERT_EQ(r.Failure, HttpFailure::None) << r.Error;
    EXPECT_EQ(r.Status, 200);
    // base64("writekey:") = d3JpdGVrZXk6
    EXPECT_EQ(r.Body, "Basic d3JpdGVrZXk6|application/json|" + HttpUserAgent() + R"(|{"batch":[]})");
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // check.
    EXPECT_EQ(HttpUserAgent().rfind("Mowfield/", 0), 0u) << HttpUserAgent();

    // A body of several hundred kilobytes goes out whole, without waiting for "100 Continue".
    q.Body = std::string(300 * 1024, 'a');
    q.BasicAuth.reset();
    // A User-Agent given by the caller replaces the default one. With the credentials gone as
    // well, the first echoed field is empty and the expected text begins with a bar.
    q.Headers.push_back({"User-Agent", "own-agent"});
    const HttpResponse big = PerformHttpRequest(q);
    ASSERT_EQ(big.Failure, HttpFailure::None) << big.Error;
    EXPECT_EQ(big.Body, "|application/json|own-agent|" + q.Body);
}

TEST_F(HttpClientTest, RedirectsAreFollowedUpToTheLimit) {
    struct Case {
        int hops;
        int limit;
        HttpFailure failure;
        int status;
    };
    // The limit is inclusive: five hops under a limit of 5 arrive, while a sixth redirect is a
    // failure that still reports the 302 it stopped at. A limit of 0 means something else, namely
    // not to follow at all, so there the 302 is the answer and no failure.
    for (const Case& c : {Case{0, 5, HttpFailure::None, 200}, Case{5, 5, HttpFailure::None, 200},
                          Case{6, 5, HttpFailure::TooManyRedirects, 302},
                          Case{2, 1, HttpFailure::TooManyRedirects, 302}, Case{1, 0, HttpFailure::None, 302}}) {
        SCOPED_TRACE(::testing::Message() << c.hops << " hops, limit " << c.limit);
        HttpRequest q = Get("/hop/" + std::to_string(c.hops));
        q.MaxRedirects = c.limit;
        const HttpResponse r = PerformHttpRequest(q);
        EXPECT_EQ(r.Failure, c.failure) << r.Error;
        EXPECT_EQ(r.Status, c.status);
        // The case with limit 0 has no failure but ends on the 302 itself, so it never landed and
        // is left out here.
        if (c.failure == HttpFailure::None && c.status == 200) {
            EXPECT_EQ(r.Body, "landed");
            EXPECT_EQ(r.Redirects, c.hops);
            EXPECT_EQ(r.FinalUrl, server.Url("/hop/0"));
        }
        if (c.failure != HttpFailure::None) {
            EXPECT_FALSE(r.Error.empty());
        }
    }
}

TEST_F(HttpClientTest, ARedirectKeepsThePostOnlyWhenItSaysSo) {
    struct Case {
        HttpMethod method;
        int code;
        int status;        // of the answer the caller gets
        const char* body;  // what reached /landing, when it was reached
    };
    // A GET follows all five codes. A POST follows only 307 and 308, which promise to keep method
    // and body. After the other three, clients commonly go on with a GET, and the events would be
    // lost behind a 200 that looks like success.
    const Case cases[] = {
        {HttpMethod::Get, 301, 200, "GET "},
        {HttpMethod::Get, 302, 200, "GET "},
        {HttpMethod::Get, 303, 200, "GET "},
        {HttpMethod::Get, 307, 200, "GET "},
        {HttpMethod::Get, 308, 200, "GET "},
        {HttpMethod::Post, 307, 200, "POST events"},
        {HttpMethod::Post, 308, 200, "POST events"},
        {HttpMethod::Post, 301, 301, ""},
        {HttpMethod::Post, 302, 302, ""},
        {HttpMethod::Post, 303, 303, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.method == HttpMethod::Post ? "POST " : "GET ") << c.code);
        HttpRequest q = Get("/moved/" + std::to_string(c.code));
        q.Method = c.method;
        // The GET cases get a body too. The landing page answering "GET " with nothing behind it
        // shows that the client did not send it.
        q.Body = "events";
        const HttpResponse r = PerformHttpRequest(q);
        ASSERT_EQ(r.Failure, HttpFailure::None) << r.Error;
        EXPECT_EQ(r.Status, c.status);
        if (c.status == 200) {
            EXPECT_EQ(r.Body, c.body);
            EXPECT_EQ(r.Redirects, 1);
            EXPECT_EQ(r.FinalUrl, server.Url("/landing"));
        } else {
            // A POST's 301/302/303 is the caller's to deal with: it gets the answer and where it points.
            EXPECT_EQ(r.Redirects, 0);
            EXPECT_EQ(r.Header("Location").value_or(""), "/landing");
        }
    }
}

TEST_F(HttpClientTest, ARedirectCannotLeadAwayFromHttp) {
    const HttpResponse r = PerformHttpRequest(Get("/to-file"));
    // Had the redirect been followed, the body would hold a file from this machine. The test asks
    // only that there is no answer and leaves the kind of failure open.
    EXPECT_FALSE(r.Answered());
    EXPECT_TRUE(r.Body.empty());
    EXPECT_EQ(r.Body.find("root:"), std::string::npos);
}

TEST_F(HttpClientTest, AStallingServerEndsInATimeout) {
    HttpRequest q = Get("/stall");
    q.TotalTimeout = 200ms;
    const HttpResponse r = PerformHttpRequest(q);
    EXPECT_EQ(r.Failure, HttpFailure::Timeout) << r.Error;
    EXPECT_FALSE(r.Answered());
    // Status 0 means that no status was ever received.
    EXPECT_EQ(r.Status, 0);
    EXPECT_TRUE(r.Body.empty());
}

TEST_F(HttpClientTest, RaisingTheCancelFlagEndsAWaitingRequest) {
    HttpRequest q = Get("/cancel-me");
    q.TotalTimeout = 20s;  // far longer than the server's stall: only the flag can end this in time
    // The request keeps a pointer to the flag, so the flag has to outlive the exchange. The
    // handler raises it only once the request has arrived, which makes this a cancel in the middle
    // of waiting and not before the start.
    q.Cancel = &cancel;
    const HttpResponse r = PerformHttpRequest(q);
    EXPECT_EQ(r.Failure, HttpFailure::Cancelled) << r.Error;

    // A flag already up sends nothing at all.
    const int before = anyRequests;
    // The flag is still up from the first request, since nothing lowers it.
    const HttpResponse again = PerformHttpRequest(q);
    EXPECT_EQ(again.Failure, HttpFailure::Cancelled);
    EXPECT_EQ(anyRequests, before);
}

TEST_F(HttpClientTest, BodiesOverTheCapAreRefusedWhetherOrNotTheirSizeIsAnnounced) {
    struct Case {
        const char* kind;
        size_t size;
        size_t cap;
        bool fits;
    };
    // The cap is inclusive: 1000 bytes fit under 1000 and 1001 do not. The large cases set 4 MiB
    // against 1 MiB, so the excess is far more than one last piece. A chunked answer names no size
    // in advance, so there the client has to count what arrives.
    for (const Case& c : {Case{"bytes", 1000, 1000, true}, Case{"bytes", 1001, 1000, false},
                          Case{"bytes", 4 << 20, 1 << 20, false}, Case{"chunked", 1000, 1000, true},
                          Case{"chunked", 1001, 1000, false}, Case{"chunked", 4 << 20, 1 << 20, false}}) {
        SCOPED_TRACE(::testing::Message() << c.kind << " " << c.size << " over a cap of " << c.cap);
        HttpRequest q = Get(std::string("/") + c.kind + "/" + std::to_string(c.size));
        q.MaxBodyBytes = c.cap;
        const HttpResponse r = PerformHttpRequest(q);
        if (c.fits) {
            EXPECT_EQ(r.Failure, HttpFailure::None) << r.Error;
            EXPECT_EQ(r.Body.size(), c.size);
        } else {
            EXPECT_EQ(r.Failure, HttpFailure::BodyTooLarge) << r.Error;
            // A refused body is dropped as a whole, so a caller never takes the first part for the
            // complete answer. The message has to contain the cap that was exceeded.
            EXPECT_TRUE(r.Body.empty());
            EXPECT_NE(r.Error.find(std::to_string(c.cap)), std::string::npos) << r.Error;
        }
    }
}

TEST_F(HttpClientTest, ABodyCutAtTheCapKeepsTheAnswer) {
    for (const char* kind : {"bytes", "chunked"}) {
        SCOPED_TRACE(kind);
        HttpRequest q = Get(std::string("/") + kind + "/" + std::to_string(4 << 20));
        q.MaxBodyBytes = 1000;
        // This turns the same excess from a failure into a success: of 4 MiB the first 1000 bytes
        // are kept, and BodyCut tells the caller that there was more.
        q.CutBodyAtCap = true;
        const HttpResponse r = PerformHttpRequest(q);
        ASSERT_EQ(r.Failure, HttpFailure::None) << r.Error;
        EXPECT_TRUE(r.Succeeded());
        EXPECT_TRUE(r.BodyCut);
        EXPECT_EQ(r.Body.size(), 1000u);
        // A body within the cap is whole and not marked.
        q.Url = server.Url(std::string("/") + kind + "/1000");
        // Exactly 1000 bytes under a cap of 1000: reaching the cap is not exceeding it, so nothing
        // counts as cut.
        const HttpResponse small = PerformHttpRequest(q);
        EXPECT_FALSE(small.BodyCut);
        EXPECT_EQ(small.Body.size(), 1000u);
    }
}

TEST_F(HttpClientTest, ABodyFileHoldsTheWholeAnswerOrNothing) {
    // The process id in the name keeps test runs that happen side by side from sharing one file.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("mowfield-body-" + std::to_string(getpid()) + ".bin");
    for (const char* kind : {"bytes", "chunked"}) {
        SCOPED_TRACE(kind);
        HttpRequest q = Get(std::string("/") + kind + "/3000");
        q.MaxBodyBytes = 3000;
        q.BodyFile = file;
        const HttpResponse r = PerformHttpRequest(q);
        ASSERT_EQ(r.Failure, HttpFailure::None) << r.Error;
        // With a BodyFile the bytes go to disk only. Body stays empty, and BodyBytes is where the
        // size is found.
        EXPECT_TRUE(r.Body.empty());
        EXPECT_EQ(r.BodyBytes, 3000u);
        ASSERT_TRUE(std::filesystem::exists(file));
        EXPECT_EQ(std::filesystem::file_size(file), 3000u);
        // Over the cap: refused, and the part written is gone.
        q.Url = server.Url(std::string("/") + kind + "/3001");
        // The file of the request before still lies under this name. The refused one must not
        // leave that behind either, or old content would pass for the new answer.
        EXPECT_EQ(PerformHttpRequest(q).Failure, HttpFailure::BodyTooLarge);
        EXPECT_FALSE(std::filesystem::exists(file));
    }
    HttpRequest q = Get("/bytes/10");
    // The folder does not exist, so the file cannot be created. That is reported as a failure of
    // its own kind, apart from those of the network.
    q.BodyFile = "/nonexistent-folder/body.bin";
    EXPECT_EQ(PerformHttpRequest(q).Failure, HttpFailure::File);
}

TEST_F(HttpClientTest, OneThreadDrivesSeveralExchangesByPollingAlone) {
    HttpRequest post = Get("/moved/307");
    post.Method = HttpMethod::Post;
    post.Body = "events";
    HttpRequest big = Get("/chunked/300000");
    big.MaxBodyBytes = 1000;
    // The mix covers a plain answer, an error status, a redirected POST, a body over its cap and a
    // chain of three redirects. The checks at the end rely on this order: index 2 is the POST and
    // index 3 the large body.
    const HttpRequest requests[] = {Get("/hello"), Get("/missing"), post, big, Get("/hop/3")};
    std::vector<std::unique_ptr<HttpExchange>> exchanges;
    for (const HttpRequest& q : requests) exchanges.push_back(std::make_unique<HttpExchange>(q));
    // Nothing here waits: each poll does what it can and returns.
    ASSERT_TRUE(WaitUntil([&] {
        bool all = true;
        // Poll stands to the left of the && so that it runs for every exchange in each round. The
        // other way round, the first unfinished exchange would keep those behind it from being
        // polled.
        for (auto& x : exchanges) all = x->Poll() && all;
        return all;
    }));
    for (size_t i = 0; i < exchanges.size(); ++i) {
        SCOPED_TRACE(requests[i].Url);
        const HttpResponse& got = exchanges[i]->Response();
        // The blocking call on the same request serves as the yardstick, so both ways of driving
        // an exchange have to agree.
        const HttpResponse want = PerformHttpRequest(requests[i]);
        EXPECT_EQ(got.Failure, want.Failure) << got.Error;
        EXPECT_EQ(got.Status, want.Status);
        EXPECT_EQ(got.Body, want.Body);
        EXPECT_EQ(got.Redirects, want.Redirects);
    }
    // Two outcomes are also checked against fixed values, since two equally wrong results would
    // pass the comparison above.
    EXPECT_EQ(exchanges[2]->Response().Body, "POST events");
    EXPECT_EQ(exchanges[3]->Response().Failure, HttpFailure::BodyTooLarge);
}

TEST_F(HttpClientTest, AnExchangeEndsOnItsCancelFlagOrWhenDropped) {
    std::atomic<bool> stop{false};
    HttpRequest q = Get("/stall");
    q.TotalTimeout = 20s;
    q.Cancel = &stop;
    HttpExchange exchange(q);
    // The exchange moves on only when polled, so the wait itself has to poll until the request has
    // reached the server. It also stops if the exchange ends early, and the next check then
    // reports that.
    ASSERT_TRUE(WaitUntil([&] { return exchange.Poll() || anyRequests > 0; }));
    EXPECT_FALSE(exchange.Poll());
    stop = true;
    // One poll after the flag goes up is enough to end the exchange; no second wait is needed.
    EXPECT_TRUE(exchange.Poll());
    EXPECT_EQ(exchange.Response().Failure, HttpFailure::Cancelled);

    // Dropped while the server stalls: nothing waits for the answer.
    const int before = anyRequests;
    auto dropped = std::make_unique<HttpExchange>(Get("/stall"));
    // The counter is no longer zero after the first part, so this waits for it to pass the value
    // noted before.
    ASSERT_TRUE(WaitUntil([&] { return dropped->Poll() || anyRequests > before; }));
    dropped.reset();
    // A fresh request has to work normally after an exchange was destroyed halfway.
    EXPECT_EQ(PerformHttpRequest(Get("/hello")).Body, "hi there");
}

TEST(HttpClientAnswers, AnAnswerThatIsNotHttpIsNamedSo) {
    // The server sends the greeting of another protocol. The connection itself succeeds, so the
    // failure must be about the answer and not about connecting.
    TestRawServer raw("SSH-2.0-OpenSSH_9.2\r\nProtocol mismatch.\r\n");
    ASSERT_NE(raw.Port(), 0);
    HttpRequest q;
    q.Url = raw.Url("/v1/batch");
    const HttpResponse r = PerformHttpRequest(q);
    EXPECT_EQ(r.Failure, HttpFailure::BadAnswer) << r.Error;
    EXPECT_EQ(HttpFailureName(r.Failure), "an answer that is not HTTP");
}

TEST(HttpClientUrls, APathGoesBeforeTheQuery) {
    struct Case {
        const char* url;
        const char* joined;
    };
    // The path is joined with exactly one slash, whether or not the base ends in one. A query and
    // a fragment stay behind it, and an escape such as %20 is carried over as written. A scheme
    // other than HTTP or HTTPS gives an empty string.
    for (const Case& c :
         {Case{"http://127.0.0.1:9", "http://127.0.0.1:9/v1/batch"},
          Case{"http://127.0.0.1:9/", "http://127.0.0.1:9/v1/batch"},
          Case{"https://c.example/base/", "https://c.example/base/v1/batch"},
          Case{"http://127.0.0.1:9/?token=abc", "http://127.0.0.1:9/v1/batch?token=abc"},
          Case{"http://127.0.0.1:9/in?token=a%20b#top", "http://127.0.0.1:9/in/v1/batch?token=a%20b#top"},
          Case{"ftp://127.0.0.1/", ""}}) {
        EXPECT_EQ(AppendUrlPath(c.url, "/v1/batch"), c.joined) << c.url;
    }
}

TEST(HttpClientAnswers, RetryAfterReadsSecondsAndDates) {
    // 2026-12-23 12:00:00 UTC
    const auto now = std::chrono::system_clock::from_time_t(1798027200);
    struct Case {
        int status;
        const char* value;  // nullptr: no header
        std::optional<long> seconds;
    };
    // The value may be a number of seconds, blanks around it allowed, or a date in any of three
    // spellings, counted from now: 12:00:30 against 12:00:00 gives 30. A date already past gives 0
    // and not a negative wait. Words and negative numbers give nothing, and neither does a 500,
    // even with a valid header.
    for (const Case& c :
         {Case{429, "120", 120}, Case{503, " 7 ", 7}, Case{429, "Wed, 23 Dec 2026 12:00:30 GMT", 30},
          Case{503, "Wednesday, 23-Dec-26 12:01:00 GMT", 60}, Case{429, "Wed Dec 23 12:00:05 2026", 5},
          Case{429, "Wed, 23 Dec 2026 11:00:00 GMT", 0}, Case{429, "soon", std::nullopt}, Case{429, "-5", std::nullopt},
          Case{429, nullptr, std::nullopt}, Case{500, "120", std::nullopt}}) {
        SCOPED_TRACE(c.value ? c.value : "(none)");
        HttpResponse r;
        r.Status = c.status;
        if (c.value) r.Headers = {{"retry-after", c.value}};
        const auto got = RetryAfter(r, now);
        // This has to be an ASSERT: with a mere EXPECT, an unexpected value would go on to
        // dereference the empty optional below.
        ASSERT_EQ(got.has_value(), c.seconds.has_value());
        if (got) {
            EXPECT_EQ(got->count(), *c.seconds);
        }
    }
}

TEST_F(HttpClientTest, OnlyHttpAndHttpsUrlsAreTriedAndBadHeadersNeverLeave) {
    const std::string port = std::to_string(server.Port());
    // Besides other schemes the list has a missing scheme, an empty text and a scheme without a
    // host. All of them count as the same failure.
    for (const std::string& url :
         std::vector<std::string>{"file:///etc/passwd", "ftp://127.0.0.1:" + port + "/", "gopher://127.0.0.1:" + port,
                                  "dict://127.0.0.1:" + port, "not a url", "", "http://",
                                  "127.0.0.1:" + port + "/hello", "javascript:alert(1)"}) {
        SCOPED_TRACE(url);
        HttpRequest q;
        q.Url = url;
        const HttpResponse r = PerformHttpRequest(q);
        EXPECT_EQ(r.Failure, HttpFailure::BadUrl) << r.Error;
        EXPECT_FALSE(r.Error.empty());
    }
    HttpRequest q = Get("/hello");
    // Sent as it is, the line break would end this header and let the rest of the value go out as
    // a second one.
    q.Headers = {{"X-Note", "one\r\nX-Injected: two"}};
    EXPECT_EQ(PerformHttpRequest(q).Failure, HttpFailure::BadHeader);
    // The first colon ends a header's name, so this one would be read as X-Bad with the value
    // "Name: v".
    q.Headers = {{"X-Bad:Name", "v"}};
    EXPECT_EQ(PerformHttpRequest(q).Failure, HttpFailure::BadHeader);
    // This must come before the next request, which does reach the server. Until here the count is
    // zero because each test has its own fixture.
    EXPECT_EQ(anyRequests, 0) << "a refused request reached the server";

    // The scheme check is not fooled by case.
    q = Get("/hello");
    q.Url.replace(0, 4, "HTTP");
    EXPECT_EQ(PerformHttpRequest(q).Status, 200);
}

TEST_F(HttpClientTest, AClosedPortFailsToConnect) {
    HttpRequest q;
    q.Url = "http://127.0.0.1:" + std::to_string(TestHttpServer::FreePort()) + "/v1/batch";
    const HttpResponse r = PerformHttpRequest(q);
    EXPECT_EQ(r.Failure, HttpFailure::CouldNotConnect) << r.Error;
    EXPECT_EQ(r.Status, 0);
    EXPECT_FALSE(r.Error.empty());

    // After a stop the same server comes back on its port with its routes.
    const int port = server.Port();
    // The port is noted before stopping and asked for again in Start. The failed request in
    // between shows that the server was really gone.
    server.Stop();
    EXPECT_EQ(PerformHttpRequest(Get("/hello")).Failure, HttpFailure::CouldNotConnect);
    ASSERT_TRUE(server.Start(port));
    EXPECT_EQ(PerformHttpRequest(Get("/hello")).Body, "hi there");
}

TEST(HttpClientThreads, EachThreadKeepsItsOwnHandle) {
    TestHttpServer server;
    server.Routes().Get("/n",
                        [](const httplib::Request&, httplib::Response& res) { res.set_content("n", "text/plain"); });
    ASSERT_TRUE(server.Start());
    // Called before the first worker exists, so the four threads do not start on their requests
    // while it is still running.
    StartNetworking();
    std::atomic<int> ok{0};
    std::vector<std::thread> threads;
    // Four threads with ten requests each make 40. Each worker builds its own request, and a
    // comparison that holds adds 1, so a single failed exchange leaves the sum short.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            HttpRequest q;
            q.Url = server.Url("/n");
            for (int i = 0; i < 10; ++i) ok += PerformHttpRequest(q).Body == "n";
        });
    }
    // The workers refer to the server and the counter by reference, so they have to be done before
    // the counter is read and before either goes out of scope.
    for (auto& t : threads) t.join();
    EXPECT_EQ(ok, 40);
}

}  // namespace
}  // namespace mf::test

namespace mf::test {
namespace {

// HTTPS against local servers whose certificates the test made: verification is always on.
TEST(HttpClientTls, CertificatesAndHostNamesAreVerified) {
    const std::string dir = TEST_TLS_DIR;
    TestHttpServer local(dir + "/local.pem", dir + "/local.key");
    TestHttpServer other(dir + "/other.pem", dir + "/other.key");
    for (TestHttpServer* s : {&local, &other}) {
        // The server depends on certificate and key files, so its validity is checked before
        // routes are added and it is started.
        ASSERT_TRUE(s->Valid());
        s->Routes().Get("/secret", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("over TLS", "text/plain");
        });
        ASSERT_TRUE(s->Start());
    }
    struct Case {
        const char* what;
        TestHttpServer* server;
        std::string caFile;
        HttpFailure failure;
    };
    // Trust and host name are separate checks. The second case has the right name but no trusted
    // certificate; the third is given the certificate to trust, yet must still fail because it was
    // made for another host.
    for (const Case& c : {Case{"trusted, right name", &local, dir + "/local.pem", HttpFailure::None},
                          Case{"not trusted", &local, "", HttpFailure::Tls},
                          Case{"trusted, another host's name", &other, dir + "/other.pem", HttpFailure::Tls}}) {
        SCOPED_TRACE(c.what);
        HttpRequest q;
        q.Url = c.server->Url("/secret");
        // Over plain HTTP no certificate would be looked at, so the cases mean something only if
        // the address starts with https.
        ASSERT_EQ(q.Url.rfind("https://", 0), 0u);
        q.CaFile = c.caFile;
        const HttpResponse r = PerformHttpRequest(q);
        EXPECT_EQ(r.Failure, c.failure) << r.Error;
        // After a failed verification not even a part of the answer may reach the caller.
        EXPECT_EQ(r.Body, c.failure == HttpFailure::None ? "over TLS" : "");
    }
}

}  // namespace
}  // namespace mf::test
