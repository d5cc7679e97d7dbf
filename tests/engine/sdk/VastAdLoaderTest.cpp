/*
 * Runs the VAST loader, the playback session and the pinger against a test HTTP server and judges
 * them mainly by the tracking requests that reach it. A test serves its documents, LoadVastAd
 * turns the tag into an outcome, and the loaded ad drives a VastAdSession that reports through the
 * same pinger as the load. Pings travel in the background, so the server's log may be compared
 * only after WaitUntilIdle. The clip is encoded once and shared by all the tests, while server and
 * settings are new for each.
 */
#include <gtest/gtest.h>

#include <functional>

#include "TestVideo.h"
#include "VastTestAdServer.h"
#include "engine/sdk/vast/VastAdLoader.h"
#include "engine/sdk/vast/VastAdSession.h"
#include "engine/sdk/vast/VastPinger.h"
#include "engine/sdk/vast/VideoDecoder.h"

namespace mf {
namespace {

using test::VastTestAdServer;

const uint8_t ORANGE[3] = {240, 140, 20};
const uint8_t BLUE[3] = {30, 90, 220};

class VastAdLoaderTest : public ::testing::Test {
protected:
    // Encoding is slow enough to do once for the suite. Twenty frames at the default 10 a second
    // make two seconds, the length most of the documents declare.
    static void SetUpTestSuite() {
        std::string error;
        test::TestVideoSpec spec;
        spec.frames = 20;
        Video() = test::MakeTestVideo(spec, error);
        ASSERT_FALSE(Video().empty()) << error;
    }
    static std::vector<uint8_t>& Video() {
        // A static inside the function is built on first use and needs no definition outside the
        // class.
        static std::vector<uint8_t> video;
        return video;
    }

    void SetUp() override {
        server.Set("/m/card.png", {200, test::MakeTestPng(64, 36, ORANGE, BLUE), "image/png"});
        server.Set("/m/clip.webm", {200, std::string(Video().begin(), Video().end()), "video/webm"});
        server.Set("/m/not-a-video.webm", {200, "this is not a video", "video/webm"});
        ASSERT_TRUE(server.Start());
        settings.TotalTimeout = std::chrono::milliseconds(1500);
        settings.WindowWidth = 640;
        settings.WindowHeight = 360;
        // Makes [LIMITADTRACKING] expand to 1, which the case test checks in the first request.
        macros.LimitAdTracking = true;
    }

    // Shows a loaded ad to its end with a fixed step, then closes it, as the overlay would.
    void WatchAndClose(const VastLoadedAd& ad, VastPinger& pinger, float step = 0.1f) {
        VastAdSession session(ad, macros, pinger, nullptr);
        session.Displayed();
        // Advance takes the time since the start, not a step. The bound lies one step past the
        // end, so that rounding in the repeated sum cannot stop the loop just short of completion.
        for (float t = step; t < ad.Seconds + step; t += step) session.Advance(t);
        session.Closed();
    }

    VastTestAdServer server;
    VastLoadSettings settings;
    VastMacroValues macros;
    // Only the delay is changed; the short wait keeps the tests that retry quick.
    VastPingSettings pingSettings = [] {
        VastPingSettings s;
        s.RetryDelay = std::chrono::milliseconds(10);
        return s;
    }();
};

// The seven pings of an ad watched to its end and closed, in the order they must arrive. It suits
// images and videos alike, since both report the same progress.
std::vector<std::string> Watched(const std::string& name) {
    std::vector<std::string> out = {"/t/" + name + "/imp"};
    for (const char* e : {"start", "firstQuartile", "midpoint", "thirdQuartile", "complete", "closeLinear"}) {
        out.push_back("/t/" + name + "/" + e);
    }
    return out;
}

TEST_F(VastAdLoaderTest, CasesFromTheAdServer) {
    // One row of the table: what the server offers, how the load must end, and which pings must
    // follow. For a failed load `hits` holds at most the error ping.
    struct Case {
        std::string name;
        std::function<void(VastTestAdServer&)> serve;  // the tag is at /tag
        bool loaded;
        VastError error;
        VastCreative::Kind kind;
        std::vector<std::string> hits;  // tracking hits after the ad was watched and closed
    };
    using Kind = VastCreative::Kind;
    const Case cases[] = {
        {"inline image",
         [](VastTestAdServer& s) {
             // The video entry cannot be played, so the loader falls back to the image. The
             // document declares 640 x 360 but the file is 64 x 36, and the checks below expect
             // the size of the decoded file.
             s.Xml("/tag", test::InLineDocument("img", test::UNPLAYABLE_MEDIA,
                                                test::ImageCreative("/m/card.png", 640, 360), "00:00:02"));
         },
         true, VastError::None, Kind::Image, Watched("img")},
        {"inline short video",
         [](VastTestAdServer& s) {
             s.Xml("/tag", test::InLineDocument("vid", test::VideoCreative("/m/clip.webm", "video/webm", 160, 90), "",
                                                "00:00:02"));
         },
         true, VastError::None, Kind::Video, Watched("vid")},
        {"wrapper chain of 2",
         [](VastTestAdServer& s) {
             // The tag leads through two wrappers to the ad. For events that all three track, the
             // outer wrapper is pinged first and the ad itself last; the quartiles and the close
             // reach only the ad's own URLs.
             s.Xml("/tag", test::WrapperDocument("w1", "{base}/w2"));
             s.Xml("/w2", test::WrapperDocument("w2", "{base}/inline"));
             s.Xml("/inline", test::InLineDocument("in", test::VideoCreative("/m/clip.webm", "video/webm", 160, 90), "",
                                                   "00:00:02"));
         },
         true,
         VastError::None,
         Kind::Video,
         {"/t/w1/imp", "/t/w2/imp", "/t/in/imp", "/t/w1/start", "/t/w2/start", "/t/in/start", "/t/in/firstQuartile",
          "/t/in/midpoint", "/t/in/thirdQuartile", "/t/w1/complete", "/t/w2/complete", "/t/in/complete",
          "/t/in/closeLinear"}},
        {"wrapper loop",
         [](VastTestAdServer& s) { s.Xml("/tag", test::WrapperDocument("loop", "{base}/tag")); },
         false,
         VastError::WrapperLimit,
         Kind::None,
         {"/t/loop/err?c=302"}},
        {"malformed xml",
         [](VastTestAdServer& s) { s.Xml("/tag", "<VAST version=\"3.0\"><Ad><InLine>"); },
         false,
         VastError::XmlParse,
         Kind::None,
         {}},
        {"http 204",
         [](VastTestAdServer& s) {
             // An empty answer means that there is no ad to show: nothing is loaded, yet no error
             // is set and nothing is pinged.
             s.Set("/tag", {204, ""});
         },
         false,
         VastError::None,
         Kind::None,
         {}},
        {"http 500",
         [](VastTestAdServer& s) {
             // No document arrived, so no error URL is known and the failure leaves no hit.
             s.Set("/tag", {500, "oops", "text/plain"});
         },
         false,
         VastError::Undefined,
         Kind::None,
         {}},
        {"slow server",
         [](VastTestAdServer& s) {
             // The reply is held back far beyond the 400 ms limit set below.
             s.Set("/tag", {200, "<VAST version=\"3.0\"/>", "application/xml", 10000});
         },
         false,
         VastError::WrapperTimeout,
         Kind::None,
         {}},
        {"slow wrapped server",
         [](VastTestAdServer& s) {
             // The same timeout as in the case before, but here the wrapper had already been read,
             // so its error URL is known and receives code 301.
             s.Xml("/tag", test::WrapperDocument("ws", "{base}/slow"));
             s.Set("/slow", {200, "<VAST version=\"3.0\"/>", "application/xml", 10000});
         },
         false,
         VastError::WrapperTimeout,
         Kind::None,
         {"/t/ws/err?c=301"}},
        {"media 404",
         [](VastTestAdServer& s) {
             // No such path is set on the server. The document was read in full, so its error URL
             // is told 401.
             s.Xml("/tag", test::InLineDocument("gone", test::VideoCreative("/m/gone.webm", "video/webm", 160, 90), "",
                                                "00:00:02"));
         },
         false,
         VastError::FileNotFound,
         Kind::None,
         {"/t/gone/err?c=401"}},
        {"media not a video",
         [](VastTestAdServer& s) {
             // The download succeeds and the declared type is right; only decoding shows that the
             // file is no video, hence 405 rather than 401.
             s.Xml("/tag",
                   test::InLineDocument("bad", test::VideoCreative("/m/not-a-video.webm", "video/webm", 160, 90), "",
                                        "00:00:02"));
         },
         false,
         VastError::ProblemDisplaying,
         Kind::None,
         {"/t/bad/err?c=405"}},
        {"no showable creative",
         [](VastTestAdServer& s) {
             // The unplayable entry again, this time with no image to fall back on.
             s.Xml("/tag", test::InLineDocument("flash", test::UNPLAYABLE_MEDIA, "", "00:00:02"));
         },
         false,
         VastError::NoSupportedMedia,
         Kind::None,
         {"/t/flash/err?c=403"}},
    };
    // Shorter than the fixture's limit, so the two slow cases end soon; the other cases have to
    // load within it too.
    settings.TotalTimeout = std::chrono::milliseconds(400);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the log is emptied. The media set in SetUp has to stay, and each case replaces /tag
        // with its own answer.
        server.ClearLog();
        c.serve(server);
        // A new pinger for each case keeps its waiting and its pings apart from the other cases.
        VastPinger pinger(pingSettings);
        VastLoadOutcome outcome = LoadVastAd(server.Url("/tag?lat=[LIMITADTRACKING]"), settings, macros, pinger);
        EXPECT_EQ(outcome.Loaded, c.loaded) << outcome.Message;
        EXPECT_EQ(outcome.Error, c.error) << outcome.Message;
        if (outcome.Loaded) {
            EXPECT_EQ(outcome.Ad.Creative.Medium, c.kind);
            EXPECT_FLOAT_EQ(outcome.Ad.Seconds, 2);
            if (c.kind == VastCreative::Kind::Image) {
                EXPECT_EQ(outcome.Ad.Width, 64);
                EXPECT_EQ(outcome.Ad.Rgba.size(), 64u * 36 * 4);
            } else {
                EXPECT_EQ(outcome.Ad.Width, 160);
                ASSERT_TRUE(outcome.Ad.Video);
                EXPECT_EQ(outcome.Ad.Video->Width(), 160);
            }
            WatchAndClose(outcome.Ad, pinger);
        }
        ASSERT_TRUE(pinger.WaitUntilIdle(std::chrono::seconds(10)));
        // The whole list is compared, so a missing, extra, repeated or misplaced ping fails the
        // case.
        EXPECT_EQ(server.Hits(), c.hits);
        // The tag went out with consent's macro filled in.
        ASSERT_FALSE(server.Requests().empty());
        EXPECT_EQ(server.Requests()[0], "/tag?lat=1");
        // A server whose handler still stalls must not hold up the next case.
        server.Stop();
        // The port is kept across the restart.
        ASSERT_TRUE(server.Start(server.Port()));
    }
}

TEST_F(VastAdLoaderTest, FailedPingsAreRetriedInTheBackgroundAndNeverFailTheAd) {
    server.Xml("/tag", test::InLineDocument("flaky", test::VideoCreative("/m/clip.webm", "video/webm", 160, 90), "",
                                            "00:00:01"));
    // The impression pixel fails twice, the start pixel always.
    server.Set("/t/flaky/imp", {200, "", "image/gif", 0, 2});
    server.Set("/t/flaky/start", {500, ""});
    VastPinger pinger(pingSettings);
    VastLoadOutcome outcome = LoadVastAd(server.Url("/tag"), settings, macros, pinger);
    ASSERT_TRUE(outcome.Loaded) << outcome.Message;
    WatchAndClose(outcome.Ad, pinger);
    ASSERT_TRUE(pinger.WaitUntilIdle(std::chrono::seconds(10)));
    // Two failures and then the delivery.
    EXPECT_EQ(server.Count("/t/flaky/imp"), 3);
    EXPECT_EQ(server.Count("/t/flaky/start"), 3);  // three tries, then given up
    EXPECT_EQ(server.Count("/t/flaky/complete"), 1);
    // Counted by ping, not by try: of the seven pings the start one is given up and the other six
    // arrive, although the server saw eleven requests.
    EXPECT_EQ(pinger.GivenUp(), 1);
    EXPECT_EQ(pinger.Delivered(), 6);  // imp, q1, mid, q3, complete, closeLinear
}

TEST_F(VastAdLoaderTest, RefusesSchemesOtherThanHttpAndOversizedBodies) {
    VastPinger pinger(pingSettings);
    for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/tag", "gopher://x/", "not a url"}) {
        VastLoadOutcome outcome = LoadVastAd(url, settings, macros, pinger);
        EXPECT_FALSE(outcome.Loaded) << url;
    }
    // A document over 1 MB is not read; a wrapper pointing at a file: URL is not followed.
    server.Set("/big", {200, "<VAST version=\"3.0\">" + std::string(1100 * 1024, ' ') + "</VAST>"});
    // 1100 * 1024 is 1,126,400 bytes of padding, just over the limit.
    EXPECT_FALSE(LoadVastAd(server.Url("/big"), settings, macros, pinger).Loaded);
    server.Xml("/tag", test::WrapperDocument("file", "file:///etc/passwd"));
    // A target that is refused gets the same error as one that does not answer in time; the
    // wrapper itself was read, so its error URL is pinged.
    EXPECT_EQ(LoadVastAd(server.Url("/tag"), settings, macros, pinger).Error, VastError::WrapperTimeout);
    // A media file over the cap fails the load with its error pixel.
    settings.MaxMediaBytes = 1000;
    server.Xml("/tag", test::InLineDocument("huge", test::VideoCreative("/m/clip.webm", "video/webm", 160, 90), "",
                                            "00:00:02"));
    EXPECT_EQ(LoadVastAd(server.Url("/tag"), settings, macros, pinger).Error, VastError::ProblemDisplaying);
    ASSERT_TRUE(pinger.WaitUntilIdle(std::chrono::seconds(10)));
    // Just two hits: the refused addresses and the oversized document never yielded an error URL
    // to ping.
    EXPECT_EQ(server.Hits(), (std::vector<std::string>{"/t/file/err?c=301", "/t/huge/err?c=405"}));
}

TEST_F(VastAdLoaderTest, ClicksPingThenOpenOnlyWebPages) {
    // A ten-second image ad that may be skipped after three seconds.
    server.Xml("/tag", test::InLineDocument("clk", test::UNPLAYABLE_MEDIA, test::ImageCreative("/m/card.png", 64, 36),
                                            "00:00:10", "00:00:03"));
    VastPinger pinger(pingSettings);
    VastLoadOutcome outcome = LoadVastAd(server.Url("/tag"), settings, macros, pinger);
    ASSERT_TRUE(outcome.Loaded) << outcome.Message;
    EXPECT_FLOAT_EQ(outcome.Ad.Ad.SkipOffset, 3);
    std::vector<std::string> opened;
    VastAdSession session(outcome.Ad, macros, pinger, [&](const std::string& url) { opened.push_back(url); });
    session.Clicked();  // before it is displayed: nothing
    session.Displayed();
    // Four of ten seconds is past the first quartile at 2.5 and the skip offset at 3, but short of
    // the midpoint at 5, so no later progress ping is expected.
    session.Advance(4);
    session.Clicked();
    // The second click opens the page again but is not pinged again, as the two expected lists
    // show.
    session.Clicked();
    session.Closed();  // before the end: a skip
    ASSERT_TRUE(pinger.WaitUntilIdle(std::chrono::seconds(10)));
    EXPECT_EQ(opened, (std::vector<std::string>{"https://games.example/clk", "https://games.example/clk"}));
    EXPECT_EQ(server.Hits(), (std::vector<std::string>{"/t/clk/imp", "/t/clk/start", "/t/clk/firstQuartile",
                                                       "/t/clk/click", "/t/clk/skip"}));

    // Works on a copy, so the loaded ad keeps its own click address.
    VastLoadedAd evil = outcome.Ad;
    evil.Creative.ClickThrough = "file:///etc/passwd";
    VastAdSession second(evil, macros, pinger, [&](const std::string& url) { opened.push_back(url); });
    second.Displayed();
    second.Clicked();
    // Both sessions append to the same list, so a size of 2 means that the file: address was not
    // opened.
    EXPECT_EQ(opened.size(), 2u);
    // The scheme is compared without regard to case, and an address with no host, as in the last
    // check, is not a web page.
    EXPECT_TRUE(IsWebUrl("HTTPS://a.example/x"));
    EXPECT_FALSE(IsWebUrl("javascript:alert(1)"));
    EXPECT_FALSE(IsWebUrl("http://"));
}

}  // namespace
}  // namespace mf
