/*
 * Runs the VAST loader, the session that plays a loaded ad and the pinger against a local test
 * server, and compares the tracking requests that arrive with exact lists. The usual path is to
 * put documents and media on the server, load the tag, step a session through the ad and close it.
 * Pings go out apart from the load and the session, so a test waits for the pinger to be idle
 * before it reads the server's log. Loads run either as one blocking call or step by step as a
 * frame loop would, and the main table of cases must give the same results both ways. Settings,
 * macro values and the server live in the fixture, while the encoded video is shared by the whole
 * suite.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "TestVideo.h"
#include "VastTestAdServer.h"
#include "engine/sdk/vast/VastAdLoader.h"
#include "engine/sdk/vast/VastAdSession.h"
#include "engine/sdk/vast/VastPinger.h"
#include "engine/sdk/vast/VideoDecoder.h"
#include "tests/support/TempFolder.h"

namespace mf {
namespace {

using test::VastTestAdServer;

const uint8_t ORANGE[3] = {240, 140, 20};
const uint8_t BLUE[3] = {30, 90, 220};

class VastAdLoaderTest : public ::testing::Test {
protected:
    // The clip is encoded once for all tests. Its 20 frames at the default 10 a second last 2 s,
    // which matches the duration most of the documents state. Without the encoder the suite fails
    // here, with the reason.
    static void SetUpTestSuite() {
        std::string error;
        test::TestVideoSpec spec;
        spec.frames = 20;
        Video() = test::MakeTestVideo(spec, error);
        ASSERT_FALSE(Video().empty()) << error;
    }
    // The static inside the function is created on first use, so the class needs no separate
    // definition of a static member.
    static std::vector<uint8_t>& Video() {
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
        // Together with the width this describes a 640 x 360 window to the loader, the same size
        // the full-size test pictures declare.
        settings.WindowHeight = 360;
        // This is why the tag goes out with lat=1 and why the advertising identifier is withheld
        // in the macro test.
        macros.LimitAdTracking = true;
    }

    // Shows a loaded ad to its end with a fixed step, then closes it, as the overlay would.
    void WatchAndClose(const VastLoadedAd& ad, VastPinger& pinger, float step = 0.1f) {
        // No callback for opening pages is given, as these runs do not click.
        VastAdSession session(ad, macros, pinger, nullptr);
        session.Displayed();
        // Advance takes the time since the start, not the length of a step. The bound lies one
        // step past the end, so the last call reaches the end: for a 2 s ad in steps of 0.1 the
        // loop goes on to about 2.0. Stopping at ad.Seconds would leave out the completion.
        for (float t = step; t < ad.Seconds + step; t += step) session.Advance(t);
        session.Closed();
    }

    // The load as a worker thread runs it, or with `polled` as the browser's frame loop does: a step a
    // frame, the pinger polled beside it.
    VastLoadOutcome Load(const std::string& url, VastPinger& pinger) {
        if (!polled) return LoadVastAd(url, settings, macros, pinger);
        // A copy, so the polled flag does not stay behind in the fixture's own settings.
        VastLoadSettings frameLoop = settings;
        frameLoop.Polled = true;
        VastLoadTask task(url, frameLoop, macros, pinger);
        // Far above the load timeouts used here. A load that never finishes becomes a test failure
        // instead of a hang.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!task.Poll()) {
            // With polling there is no thread behind the pinger, so error pings fired during the
            // load move on only when this is called.
            pinger.Poll();
            if (std::chrono::steady_clock::now() > end) {
                ADD_FAILURE() << "the polled load of " << url << " never ended";
                break;
            }
            // The next frame: the answers are on their way over the network.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The task is about to go out of scope, so its outcome is moved out together with the
        // media it holds.
        return std::move(task.Outcome());
    }
    // Applies the polled flag at the time of the call, so a test must set polled before it builds
    // its pinger. Otherwise the pinger and the load would run in different modes.
    VastPingSettings PingSettings() const {
        VastPingSettings s = pingSettings;
        s.Polled = polled;
        return s;
    }
    void RunServerCases();

    VastTestAdServer server;
    VastLoadSettings settings;
    VastMacroValues macros;
    // Retries follow after 10 ms, so the tests with failing pixels finish quickly.
    VastPingSettings pingSettings = [] {
        VastPingSettings s;
        s.RetryDelay = std::chrono::milliseconds(10);
        return s;
    }();
    bool polled = false;
};

// The <Ad> element of a one-ad document, as the `sequence`-th ad of a pod (0: stand-alone).
std::string AdElement(const std::string& document, int sequence) {
    // The space in the search text matters: it keeps the match away from tags such as <AdSystem>.
    // The 5 on the next line is the length of the closing tag, so the piece includes it.
    const size_t from = document.find("<Ad ");
    const size_t to = document.find("</Ad>") + 5;
    std::string ad = document.substr(from, to - from);
    // Position 4 is just after "<Ad ", so the attribute comes first: <Ad sequence="2" followed by
    // the attributes already there. A stand-alone ad gets no attribute at all, which is what sets
    // it apart from a pod's ads.
    if (sequence > 0) ad.insert(4, "sequence=\"" + std::to_string(sequence) + "\" ");
    return ad;
}

// A document of several ads: each a video InLine ad named as given, with its place in the pod.
std::string AdsDocument(const std::vector<std::pair<std::string, int>>& ads) {
    // The ads stay in the order given, which need not be the order of their sequence numbers. The
    // pod cases rely on that difference.
    std::string doc = R"(<VAST version="4.1">)";
    for (const auto& [name, sequence] : ads) {
        doc += AdElement(
            test::InLineDocument(name, test::VideoCreative("/m/clip.webm", "video/webm", 160, 90), "", "00:00:02"),
            sequence);
    }
    return doc + "</VAST>";
}

// The hits of an unwrapped video watched to its end and then closed, in order: the impression,
// then seven events. For "vid" the list runs from /t/vid/imp to /t/vid/closeLinear.
std::vector<std::string> Watched(const std::string& name) {
    std::vector<std::string> out = {"/t/" + name + "/imp"};
    for (const char* e :
         {"creativeView", "start", "firstQuartile", "midpoint", "thirdQuartile", "complete", "closeLinear"}) {
        out.push_back("/t/" + name + "/" + e);
    }
    return out;
}

// For each case it puts the documents on the server, loads the tag, watches the ad if there is
// one, and compares the outcome and the hits in their exact order. Both tests that call it share
// the table, so an expectation has to hold for blocking and polled loads alike.
void VastAdLoaderTest::RunServerCases() {
    struct Case {
        std::string name;
        std::function<void(VastTestAdServer&)> serve;  // the tag is at /tag
        bool loaded;
        // None does not by itself mean success: a server with no ad to offer also gives None, with
        // loaded false.
        VastError error;
        // Compared only when an ad was loaded. For the failing cases it is just a filler.
        VastCreative::Kind kind;
        std::vector<std::string> hits;  // tracking hits after the ad was watched and closed
    };
    using Kind = VastCreative::Kind;
    const Case cases[] = {
        // The picture shown where the linear cannot play: the linear's 403, then only the picture's own pings.
        {"inline image",
         [](VastTestAdServer& s) {
             s.Xml("/tag", test::InLineDocument("img", test::UNPLAYABLE_MEDIA,
                                                test::ImageCreative("/m/card.png", 640, 360, "img"), "00:00:02"));
         },
         true,
         VastError::None,
         Kind::Image,
         {"/t/img/err?c=403", "/t/img/imp", "/t/img/companionView"}},
        {"inline short video",
         [](VastTestAdServer& s) {
             s.Xml("/tag", test::InLineDocument("vid", test::VideoCreative("/m/clip.webm", "video/webm", 160, 90), "",
                                                "00:00:02"));
         },
         true, VastError::None, Kind::Video, Watched("vid")},
        {"wrapper chain of 2",
         [](VastTestAdServer& s) {
             // In the hits the outermost wrapper comes first for the impression and for each event
             // it shares with the ad: w1, w2, then in. These wrappers track only start and
             // complete, so the other events show up for the inline ad alone.
             s.Xml("/tag", test::WrapperDocument("w1", "{base}/w2"));
             s.Xml("/w2", test::WrapperDocument("w2", "{base}/inline"));
             s.Xml("/inline", test::InLineDocument("in", test::VideoCreative("/m/clip.webm", "video/webm", 160, 90), "",
                                                   "00:00:02"));
         },
         true,
         VastError::None,
         Kind::Video,
         {"/t/w1/imp", "/t/w2/imp", "/t/in/imp", "/t/in/creativeView", "/t/w1/start", "/t/w2/start", "/t/in/start",
          "/t/in/firstQuartile", "/t/in/midpoint", "/t/in/thirdQuartile", "/t/w1/complete", "/t/w2/complete",
          "/t/in/complete", "/t/in/closeLinear"}},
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
             // An empty answer means that there is no ad today. The load ends without one, but it
             // is not an error and nothing is pinged.
             s.Set("/tag", {204, ""});
         },
         false,
         VastError::None,
         Kind::None,
         {}},
        {"http 500",
         [](VastTestAdServer& s) {
             // The first request failed, so no document was read that could name an error pixel.
             // The failure shows only in the outcome.
             s.Set("/tag", {500, "oops", "text/plain"});
         },
         false,
         VastError::Undefined,
         Kind::None,
         {}},
        {"slow server",
         [](VastTestAdServer& s) {
             // The answer is held back for 10000 ms against a load timeout of 400 ms. As no
             // document arrived, there is nowhere to report the timeout.
             s.Set("/tag", {200, "<VAST version=\"3.0\"/>", "application/xml", 10000});
         },
         false,
         VastError::WrapperTimeout,
         Kind::None,
         {}},
        {"slow wrapped server",
         [](VastTestAdServer& s) {
             s.Xml("/tag", test::WrapperDocument("ws", "{base}/slow"));
             // The same delay one step further on. The wrapper has been read by then, so its error
             // pixel receives 301.
             s.Set("/slow", {200, "<VAST version=\"3.0\"/>", "application/xml", 10000});
         },
         false,
         VastError::WrapperTimeout,
         Kind::None,
         {"/t/ws/err?c=301"}},
        {"media 404",
         [](VastTestAdServer& s) {
             // Nothing is served under this media path. The document itself is fine, so the ad's
             // own pixel gets 401.
             s.Xml("/tag", test::InLineDocument("gone", test::VideoCreative("/m/gone.webm", "video/webm", 160, 90), "",
                                                "00:00:02"));
         },
         false,
         VastError::FileNotFound,
         Kind::None,
         {"/t/gone/err?c=401"}},
        {"media not a video",
         [](VastTestAdServer& s) {
             // The file arrives with status 200 and a video type, and fails only when it is
             // decoded. Hence 405, not the 401 of a missing file.
             s.Xml("/tag",
                   test::InLineDocument("bad", test::VideoCreative("/m/not-a-video.webm", "video/webm", 160, 90), "",
                                        "00:00:02"));
         },
         false,
         VastError::ProblemDisplaying,
         Kind::None,
         {"/t/bad/err?c=405"}},
        {"inline with no creatives",
         [](VastTestAdServer& s) {
             // The ad parses but has nothing to show. It reports 303 to its own pixel, and its
             // impression must not be pinged.
             s.Xml("/tag", R"(<VAST version="4.1"><Ad id="empty"><InLine><AdSystem>x</AdSystem><AdTitle>e</AdTitle>
                   <Impression>{base}/t/empty/imp</Impression><Error>{base}/t/empty/err?c=[ERRORCODE]</Error>
                   <Creatives/></InLine></Ad></VAST>)");
         },
         false,
         VastError::NoAdsAfterWrapper,
         Kind::None,
         {"/t/empty/err?c=303"}},
        {"nonlinear picture in place of the linear",
         [](VastTestAdServer& s) {
             // As with the companion picture, 403 is reported for the linear and the ad still
             // loads. The difference is at the end: a nonlinear picture pings nonLinearClose,
             // while the companion case expects no closing ping.
             s.Xml("/tag", test::InLineDocument("nl", test::UNPLAYABLE_MEDIA,
                                                test::NonLinearCreative("nl", "/m/card.png", 640, 360), "00:00:02"));
         },
         true,
         VastError::None,
         Kind::Image,
         {"/t/nl/err?c=403", "/t/nl/imp", "/t/nl/nonLinearView", "/t/nl/nonLinearClose"}},
        {"a wrapper takes the first stand-alone ad, not the pod",
         [](VastTestAdServer& s) {
             s.Xml("/tag", test::WrapperDocument("w", "{base}/mixed"));
             // Sequence 0 marks the stand-alone ads. The two pod ads come first in the document
             // but are passed over, and solo is taken because it stands before later.
             s.Xml("/mixed", AdsDocument({{"p1", 1}, {"p2", 2}, {"solo", 0}, {"later", 0}}));
         },
         true,
         VastError::None,
         Kind::Video,
         {"/t/w/imp", "/t/solo/imp", "/t/solo/creativeView", "/t/w/start", "/t/solo/start", "/t/solo/firstQuartile",
          "/t/solo/midpoint", "/t/solo/thirdQuartile", "/t/w/complete", "/t/solo/complete", "/t/solo/closeLinear"}},
        {"a wrapper allowing multiple ads takes the pod first",
         [](VastTestAdServer& s) {
             s.Xml("/tag", test::WrapperDocument("w", "{base}/mixed", R"(allowMultipleAds="true")"));
             // Solo is first in the document and p2 stands before p1, yet p1 is expected. So the
             // pod is preferred and its start is found by sequence number, not by position.
             s.Xml("/mixed", AdsDocument({{"solo", 0}, {"p2", 2}, {"p1", 1}}));
         },
         true,
         VastError::None,
         Kind::Video,
         {"/t/w/imp", "/t/p1/imp", "/t/p1/creativeView", "/t/w/start", "/t/p1/start", "/t/p1/firstQuartile",
          "/t/p1/midpoint", "/t/p1/thirdQuartile", "/t/w/complete", "/t/p1/complete", "/t/p1/closeLinear"}},
        {"a pod where one stand-alone ad is allowed",
         [](VastTestAdServer& s) {
             s.Xml("/tag", test::WrapperDocument("w", "{base}/pod"));
             // The wrapper does not allow several ads and the answer holds only a pod, so nothing
             // is left to show. The wrapper reports 303, and neither pod ad is pinged.
             s.Xml("/pod", AdsDocument({{"p1", 1}, {"p2", 2}}));
         },
         false,
         VastError::NoAdsAfterWrapper,
         Kind::None,
         {"/t/w/err?c=303"}},
        {"no further wrapper allowed",
         [](VastTestAdServer& s) {
             s.Xml("/tag", test::WrapperDocument("w", "{base}/w2", R"(followAdditionalWrappers="false")"));
             // A wrapper behind one that allows no further wrappers. Its own target must stay
             // untouched, which the check on /never after each case confirms, and only the first
             // wrapper reports the error.
             s.Xml("/w2", test::WrapperDocument("w2", "{base}/never"));
             s.Xml("/never", test::InLineDocument("in", test::VideoCreative("/m/clip.webm", "video/webm", 160, 90), "",
                                                  "00:00:02"));
         },
         false,
         VastError::NoAdsAfterWrapper,
         Kind::None,
         {"/t/w/err?c=303"}},
        {"a wrapper's second linear tracks too",
         [](VastTestAdServer& s) {
             // Two linear creatives in one wrapper. Both start pixels are expected, in document
             // order and ahead of the inline ad's. Only the second tracks complete, so that ping
             // appears once for the wrapper.
             s.Xml("/tag", R"(<VAST version="4.1"><Ad id="w2l"><Wrapper><AdSystem>x</AdSystem>
                   <Impression>{base}/t/w2l/imp</Impression><VASTAdTagURI>{base}/inline</VASTAdTagURI><Creatives>
                   <Creative><Linear><TrackingEvents><Tracking event="start">{base}/t/w2l/startA</Tracking>
                   </TrackingEvents></Linear></Creative>
                   <Creative><Linear><TrackingEvents><Tracking event="start">{base}/t/w2l/startB</Tracking>
                   <Tracking event="complete">{base}/t/w2l/completeB</Tracking></TrackingEvents></Linear></Creative>
                   </Creatives></Wrapper></Ad></VAST>)");
             s.Xml("/inline", test::InLineDocument("in", test::VideoCreative("/m/clip.webm", "video/webm", 160, 90), "",
                                                   "00:00:02"));
         },
         true,
         VastError::None,
         Kind::Video,
         {"/t/w2l/imp", "/t/in/imp", "/t/in/creativeView", "/t/w2l/startA", "/t/w2l/startB", "/t/in/start",
          "/t/in/firstQuartile", "/t/in/midpoint", "/t/in/thirdQuartile", "/t/w2l/completeB", "/t/in/complete",
          "/t/in/closeLinear"}},
        {"no showable creative",
         [](VastTestAdServer& s) {
             // Same unplayable linear as in the picture cases, but with nothing to fall back on.
             // The 403 is then the end of the load and not just a note beside it.
             s.Xml("/tag", test::InLineDocument("flash", test::UNPLAYABLE_MEDIA, "", "00:00:02"));
         },
         false,
         VastError::NoSupportedMedia,
         Kind::None,
         {"/t/flash/err?c=403"}},
    };
    // Shorter than the fixture's 1500 ms, because the slow-server cases use up the whole timeout.
    // It still has to leave time for the other cases to fetch and decode their media.
    settings.TotalTimeout = std::chrono::milliseconds(400);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared before each case, so hits and requests belong to this case alone and the tag is
        // the first request in the log.
        server.ClearLog();
        c.serve(server);
        // A fresh pinger for each case, so no ping still queued from an earlier one can land in
        // this log.
        VastPinger pinger(PingSettings());
        VastLoadOutcome outcome = Load(server.Url("/tag?lat=[LIMITADTRACKING]"), pinger);
        EXPECT_EQ(outcome.Loaded, c.loaded) << outcome.Message;
        EXPECT_EQ(outcome.Error, c.error) << outcome.Message;
        if (outcome.Loaded) {
            EXPECT_EQ(outcome.Ad.Creative.Medium, c.kind);
            // The loadable documents in the table all state 00:00:02.
            EXPECT_FLOAT_EQ(outcome.Ad.Seconds, 2);
            if (c.kind == VastCreative::Kind::Image) {
                EXPECT_EQ(outcome.Ad.Width, 64);
                // The size of the picture as served, 64 * 36 * 4 = 9216 bytes, not the 640 x 360
                // the document declares.
                EXPECT_EQ(outcome.Ad.Rgba.size(), 64u * 36 * 4);
            } else {
                EXPECT_EQ(outcome.Ad.Width, 160);
                ASSERT_TRUE(outcome.Ad.Video);
                EXPECT_EQ(outcome.Ad.Video->Width(), 160);
            }
            // Only a loaded ad is watched. For the failed cases any hits come from the loader's
            // own error pings.
            WatchAndClose(outcome.Ad, pinger);
        }
        // The hits are complete only when the queue is empty. Reading the log earlier would miss
        // pings still on their way.
        ASSERT_TRUE(pinger.WaitUntilIdle(std::chrono::seconds(10)));
        EXPECT_EQ(server.Hits(), c.hits);
        for (const std::string& r : server.Requests()) EXPECT_NE(r, "/never") << "a wrapper not allowed was followed";
        // The tag went out with consent's macro filled in.
        ASSERT_FALSE(server.Requests().empty());
        EXPECT_EQ(server.Requests()[0], "/tag?lat=1");
        // A server whose handler still stalls must not hold up the next case.
        server.Stop();
        // Starting again on the same port keeps the server's address. The media set up once in
        // SetUp has to survive the restart, since later cases still fetch the clip.
        ASSERT_TRUE(server.Start(server.Port()));
    }
}

TEST_F(VastAdLoaderTest, CasesFromTheAdServer) { RunServerCases(); }

// The browser's way: nothing waits, the frame loop moves every request on.
TEST_F(VastAdLoaderTest, CasesFromTheAdServerPolledByTheFrameLoop) {
    // Has to be set before the cases run, as both the loads and the pinger settings read it.
    polled = true;
    RunServerCases();
}

TEST_F(VastAdLoaderTest, FailedPingsAreRetriedInTheBackgroundAndNeverFailTheAd) {
    server.Xml("/tag", test::InLineDocument("flaky", test::VideoCreative("/m/clip.webm", "video/webm", 160, 90), "",
                                            "00:00:01"));
    // The document is served once, while the log, the pixels and the pinger are renewed in each
    // pass, so both ways start from the same state.
    for (bool frameLoop : {false, true}) {
        SCOPED_TRACE(frameLoop ? "polled by the frame loop" : "on the pinger's thread");
        polled = frameLoop;
        server.ClearLog();
        // The impression pixel fails twice, the start pixel always.
        server.Set("/t/flaky/imp", {200, "", "image/gif", 0, 2});
        server.Set("/t/flaky/start", {500, ""});
        VastPinger pinger(PingSettings());
        VastLoadOutcome outcome = Load(server.Url("/tag"), pinger);
        ASSERT_TRUE(outcome.Loaded) << outcome.Message;
        WatchAndClose(outcome.Ad, pinger);
        ASSERT_TRUE(pinger.WaitUntilIdle(std::chrono::seconds(10)));
        // Two failures and then the success make three requests.
        EXPECT_EQ(server.Count("/t/flaky/imp"), 3);
        EXPECT_EQ(server.Count("/t/flaky/start"), 3);  // three tries, then given up
        EXPECT_EQ(server.Count("/t/flaky/complete"), 1);
        // Only the start ping is given up. The pings queued after it are still delivered, so one
        // dead pixel does not hold back the rest.
        EXPECT_EQ(pinger.GivenUp(), 1);
        EXPECT_EQ(pinger.Delivered(), 7);  // imp, creativeView, q1, mid, q3, complete, closeLinear
        // The pings that got through went in the order they were fired.
        std::vector<std::string> firsts;
        // Retries put the same path into the log several times. Keeping only the first of each
        // turns imp, imp, imp, creativeView into imp, creativeView, which can be compared with the
        // order of firing.
        for (const std::string& hit : server.Hits())
            if (std::find(firsts.begin(), firsts.end(), hit) == firsts.end()) firsts.push_back(hit);
        EXPECT_EQ(firsts,
                  (std::vector<std::string>{"/t/flaky/imp", "/t/flaky/creativeView", "/t/flaky/start",
                                            "/t/flaky/firstQuartile", "/t/flaky/midpoint", "/t/flaky/thirdQuartile",
                                            "/t/flaky/complete", "/t/flaky/closeLinear"}));
    }
}

TEST_F(VastAdLoaderTest, ProgressOffsetsPingOnceInPlaceAndMacrosAreFilled) {
    std::string doc =
        test::InLineDocument("pr", test::VideoCreative("/m/clip.webm", "video/webm", 160, 90), "", "00:00:02");
    const std::string tracking = "<TrackingEvents>";
    // Adds three progress events to the first tracking block. In a 2 s ad the first is due at 0.3
    // s, before the first quartile at 0.5 s, and 60% is 1.2 s, between the midpoint at 1.0 s and
    // the third quartile at 1.5 s. The offset "soon" cannot be read as a time, so its ping must
    // not appear.
    doc.replace(doc.find(tracking), tracking.size(),
                tracking + R"(<Tracking event="progress" offset="00:00:00.300">{base}/t/pr/p300</Tracking>
      <Tracking event="progress" offset="60%">{base}/t/pr/p60</Tracking>
      <Tracking event="progress" offset="soon">{base}/t/pr/bad</Tracking>)");
    const std::string impression = "<Impression>";
    // Puts a second impression in front of the existing one: the new text closes its own element
    // and ends with a fresh <Impression> tag that the rest of the original completes. CDATA is
    // needed because a bare & is not allowed in XML text.
    doc.replace(doc.find(impression), impression.size(),
                impression +
                    R"(<![CDATA[{base}/px?asset=[ASSETURI]&r=[RANDOM]&ifa=[IFA]&page=[PAGEURL]&own=[OWN]]]></Impression>
      <Impression>)");
    server.Xml("/tag", doc);
    VastPinger pinger(pingSettings);
    VastLoadOutcome outcome = LoadVastAd(server.Url("/tag"), settings, macros, pinger);
    ASSERT_TRUE(outcome.Loaded) << outcome.Message;
    WatchAndClose(outcome.Ad, pinger);
    ASSERT_TRUE(pinger.WaitUntilIdle(std::chrono::seconds(10)));
    // The list has no entry for the macro pixel, which is looked up in the full request log below.
    // Each progress ping appears once, although the session is stepped on well past its offset.
    EXPECT_EQ(server.Hits(), (std::vector<std::string>{"/t/pr/imp", "/t/pr/creativeView", "/t/pr/start", "/t/pr/p300",
                                                       "/t/pr/firstQuartile", "/t/pr/midpoint", "/t/pr/p60",
                                                       "/t/pr/thirdQuartile", "/t/pr/complete", "/t/pr/closeLinear"}));
    // The asset is the file on screen; the identifier is withheld, the page unknown, the server's own
    // bracketed text left as it is.
    std::string pixel;
    for (const std::string& r : server.Requests())
        if (r.rfind("/px?", 0) == 0) pixel = r;
    EXPECT_NE(pixel.find("asset=" + server.Url("/m/clip.webm")), std::string::npos) << pixel;
    EXPECT_NE(pixel.find("ifa=-2"), std::string::npos) << pixel;
    // The & right after the equals sign shows that the value is empty, not that the macro was left
    // in place.
    EXPECT_NE(pixel.find("page=&"), std::string::npos) << pixel;
    EXPECT_NE(pixel.find("own=[OWN]"), std::string::npos) << pixel;
    const size_t r = pixel.find("&r=");
    ASSERT_NE(r, std::string::npos) << pixel;
    // Takes the text between "&r=" and the next &: from &r=01234567&ifa it cuts out 01234567. The
    // two checks below together demand exactly eight digits.
    const std::string random = pixel.substr(r + 3, pixel.find('&', r + 3) - (r + 3));
    EXPECT_EQ(random.size(), 8u) << pixel;
    EXPECT_EQ(random.find_first_not_of("0123456789"), std::string::npos) << pixel;
}

// The tag's one ad is a video whose file goes on arriving for ever.
void ServeAnAdWhoseVideoNeverEnds(VastTestAdServer& server) {
    // The lambda is called on the spot. The endless flag is set on the finished answer, so a plain
    // initialiser list as used for the other answers would not do.
    server.Set("/m/endless.webm", [] {
        VastTestAdServer::Answer endless(200, "", "video/webm");
        endless.endless = true;
        return endless;
    }());
    server.Xml("/tag", test::InLineDocument("end", test::VideoCreative("/m/endless.webm", "video/webm", 160, 90), "",
                                            "00:00:02"));
}

TEST_F(VastAdLoaderTest, AVideoGoesToTheMediaFolderUpToTheCap) {
    test::TempFolder folder("ad-media");
    settings.MediaFolder = folder.Path();
    // The cap must stay above the size of the encoded clip, since the first load here has to
    // succeed under the same limit that cuts off the endless file.
    settings.MaxMediaBytes = 256 * 1024;
    auto mediaFiles = [&] {
        int n = 0;
        // A bool adds 0 or 1, so this counts regular files and ignores folders.
        for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) n += entry.is_regular_file();
        return n;
    };
    VastPinger pinger(pingSettings);
    server.Xml("/tag",
               test::InLineDocument("vid", test::VideoCreative("/m/clip.webm", "video/webm", 160, 90), "", "00:00:02"));
    {
        // The inner scope is what ends the ad's life. When the outcome goes, the media file has to
        // go with it, which is checked right after the block.
        VastLoadOutcome outcome = LoadVastAd(server.Url("/tag"), settings, macros, pinger);
        ASSERT_TRUE(outcome.Loaded) << outcome.Message;
        ASSERT_TRUE(outcome.Ad.MediaFile);
        EXPECT_EQ(outcome.Ad.MediaFile->Path().parent_path(), folder.Path());
        // The size on disk equals that of the encoded clip, so the whole file was written and
        // nothing added.
        EXPECT_EQ(std::filesystem::file_size(outcome.Ad.MediaFile->Path()), Video().size());
        EXPECT_EQ(outcome.Ad.Video->Width(), 160);
    }
    EXPECT_EQ(mediaFiles(), 0) << "the file outlived its ad";

    // A file that never ends is cut off at the cap: VAST's 405, and nothing left on disk.
    ServeAnAdWhoseVideoNeverEnds(server);
    // This outcome is still alive when the folder is counted, so the cut-off file must have been
    // removed by the failed load itself and not by the outcome's end.
    VastLoadOutcome endless = LoadVastAd(server.Url("/tag"), settings, macros, pinger);
    EXPECT_FALSE(endless.Loaded);
    EXPECT_EQ(endless.Error, VastError::ProblemDisplaying) << endless.Message;
    EXPECT_EQ(mediaFiles(), 0);

    // A file that says it is larger than the cap is not even tried: no file the game can play, 403.
    std::string big =
        test::InLineDocument("big", test::VideoCreative("/m/clip.webm", "video/webm", 160, 90), "", "00:00:02");
    // "<MediaFile " has 11 characters with its space, and the space keeps the search from matching
    // <MediaFiles>. The replacement puts the declared size in as the first attribute.
    big.replace(big.find("<MediaFile "), 11, R"(<MediaFile fileSize="999999999" )");
    server.Xml("/tag", big);
    EXPECT_EQ(LoadVastAd(server.Url("/tag"), settings, macros, pinger).Error, VastError::NoSupportedMedia);
    ASSERT_TRUE(pinger.WaitUntilIdle(std::chrono::seconds(10)));
    // The first ad was loaded but not shown, so it leaves no hits. Only the two failed loads
    // report, with different codes: 405 for a file cut off on the way, 403 for one ruled out by
    // its stated size.
    EXPECT_EQ(server.Hits(), (std::vector<std::string>{"/t/end/err?c=405", "/t/big/err?c=403"}));
    // The big document names the same clip as the first one. One request in the log therefore
    // belongs to the first load, and the second was turned down before fetching.
    const auto requests = server.Requests();
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "/m/clip.webm"), 1) << "the oversized file was fetched";
}

TEST_F(VastAdLoaderTest, APolledLoadKeepsTheVideoInMemoryUpToTheCap) {
    test::TempFolder folder("ad-media");
    // A folder is given on purpose. A polled load must leave it empty all the same and keep the
    // video in memory.
    settings.MediaFolder = folder.Path();
    settings.MaxMediaBytes = 256 * 1024;
    // Set before the pinger is built, so the load and the pinger are both driven by the loop in
    // Load.
    polled = true;
    VastPinger pinger(PingSettings());
    server.Xml("/tag",
               test::InLineDocument("mem", test::VideoCreative("/m/clip.webm", "video/webm", 160, 90), "", "00:00:02"));
    VastLoadOutcome outcome = Load(server.Url("/tag"), pinger);
    ASSERT_TRUE(outcome.Loaded) << outcome.Message;
    EXPECT_FALSE(outcome.Ad.MediaFile) << "the video went to a file";
    ASSERT_TRUE(outcome.Ad.Video);
    EXPECT_EQ(outcome.Ad.Video->Width(), 160);
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));

    ServeAnAdWhoseVideoNeverEnds(server);
    // Without a file the cap is the only limit on how much memory an endless answer can take. The
    // result is the same 405 as for a load that writes to disk.
    VastLoadOutcome cut = Load(server.Url("/tag"), pinger);
    EXPECT_FALSE(cut.Loaded);
    EXPECT_EQ(cut.Error, VastError::ProblemDisplaying) << cut.Message;
    ASSERT_TRUE(pinger.WaitUntilIdle(std::chrono::seconds(10)));
    EXPECT_EQ(server.Hits(), (std::vector<std::string>{"/t/end/err?c=405"}));
}

TEST_F(VastAdLoaderTest, RefusesSchemesOtherThanHttpAndOversizedBodies) {
    VastPinger pinger(pingSettings);
    // Three schemes that are not web addresses and one text with no scheme at all. Each has to end
    // as an ordinary failed load.
    for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/tag", "gopher://x/", "not a url"}) {
        VastLoadOutcome outcome = LoadVastAd(url, settings, macros, pinger);
        EXPECT_FALSE(outcome.Loaded) << url;
    }
    // A document over 1 MB is not read; a wrapper pointing at a file: URL is not followed.
    server.Set("/big", {200, "<VAST version=\"3.0\">" + std::string(1100 * 1024, ' ') + "</VAST>"});
    EXPECT_FALSE(LoadVastAd(server.Url("/big"), settings, macros, pinger).Loaded);
    server.Xml("/tag", test::WrapperDocument("file", "file:///etc/passwd"));
    // A wrapper target that is refused is reported like one that did not answer: 301 to the
    // wrapper's pixel.
    EXPECT_EQ(LoadVastAd(server.Url("/tag"), settings, macros, pinger).Error, VastError::WrapperTimeout);
    // A media file over the cap fails the load with its error pixel.
    settings.MaxMediaBytes = 1000;
    server.Xml("/tag", test::InLineDocument("huge", test::VideoCreative("/m/clip.webm", "video/webm", 160, 90), "",
                                            "00:00:02"));
    // The clip is larger than 1000 bytes, but this is found out only while fetching. That gives
    // 405, whereas a size stated in the document gives 403 without a request.
    EXPECT_EQ(LoadVastAd(server.Url("/tag"), settings, macros, pinger).Error, VastError::ProblemDisplaying);
    ASSERT_TRUE(pinger.WaitUntilIdle(std::chrono::seconds(10)));
    // The refused addresses and the oversized document add nothing here, as no document was
    // accepted that could name a pixel.
    EXPECT_EQ(server.Hits(), (std::vector<std::string>{"/t/file/err?c=301", "/t/huge/err?c=405"}));
}

TEST_F(VastAdLoaderTest, ClicksPingThenOpenOnlyWebPages) {
    // The ad lasts 10 s and may be skipped after 3 s. The times used below are chosen against
    // these two values.
    server.Xml("/tag", test::InLineDocument("clk", test::VideoCreative("/m/clip.webm", "video/webm", 160, 90), "",
                                            "00:00:10", "00:00:03"));
    VastPinger pinger(pingSettings);
    VastLoadOutcome outcome = LoadVastAd(server.Url("/tag"), settings, macros, pinger);
    ASSERT_TRUE(outcome.Loaded) << outcome.Message;
    EXPECT_FLOAT_EQ(outcome.Ad.Ad.SkipOffset, 3);
    std::vector<std::string> opened;
    VastAdSession session(outcome.Ad, macros, pinger, [&](const std::string& url) { opened.push_back(url); });
    session.Clicked();  // before it is displayed: nothing
    session.Displayed();
    // 4 s is past the skip offset of 3 s and the first quartile at 2.5 s, but before the midpoint
    // at 5 s. So the first quartile is the last progress ping expected.
    session.Advance(4);
    session.Clicked();
    // The second click opens the page again but is not tracked again: two pages are opened, while
    // the hits list a single click.
    session.Clicked();
    // The way an ad ends depends on how far it came. Closed before completion it pings skip, and
    // neither complete nor closeLinear.
    session.Closed();  // before the end: a skip
    ASSERT_TRUE(pinger.WaitUntilIdle(std::chrono::seconds(10)));
    EXPECT_EQ(opened, (std::vector<std::string>{"https://games.example/clk", "https://games.example/clk"}));
    EXPECT_EQ(server.Hits(), (std::vector<std::string>{"/t/clk/imp", "/t/clk/creativeView", "/t/clk/start",
                                                       "/t/clk/firstQuartile", "/t/clk/click", "/t/clk/skip"}));

    // A copy with only the target page changed, so any difference in behaviour comes from that
    // address.
    VastLoadedAd evil = outcome.Ad;
    evil.Creative.ClickThrough = "file:///etc/passwd";
    VastAdSession second(evil, macros, pinger, [&](const std::string& url) { opened.push_back(url); });
    second.Displayed();
    second.Clicked();
    // Still the two pages from the first session: the file address did not reach the callback.
    EXPECT_EQ(opened.size(), 2u);
    // The scheme is compared without regard to case. The last check shows that a scheme alone,
    // with no host after it, is not enough.
    EXPECT_TRUE(IsWebUrl("HTTPS://a.example/x"));
    EXPECT_FALSE(IsWebUrl("javascript:alert(1)"));
    EXPECT_FALSE(IsWebUrl("http://"));
}

}  // namespace
}  // namespace mf
