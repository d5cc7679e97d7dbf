/*
 * Resolves ad tags against documents held in memory and checks which ad wins, which error pings
 * are left and which URLs were fetched. A test fills a FakeServer, passes its Fetch function to
 * ResolveVast and then reads the result together with the request log. The Wrapper and InLine
 * builders put a layer's name into its tracking URLs, so a merged list shows where each entry came
 * from and in what order. The last test calls ChooseMediaFile and ChooseCreative directly, without
 * fetching.
 */
#include <gtest/gtest.h>

#include <map>

#include "engine/sdk/vast/VastResolver.h"

namespace mf {
namespace {

// Documents by URL, as an ad server would answer; a URL not in the map answers 404.
struct FakeServer {
    std::map<std::string, VastFetchResult> answers;
    // URLs in the order they were asked for, including those that got a 404, so tests can count
    // fetches as well as compare them.
    std::vector<std::string> requests;

    void Xml(const std::string& url, std::string body) {
        answers[url] = {VastFetchResult::Status::Ok, 200, std::move(body)};
    }
    // The returned function holds a pointer to this object, so the FakeServer must stay alive and
    // in place while a resolve uses it.
    VastFetch Fetch() {
        return [this](const std::string& url) {
            requests.push_back(url);
            auto it = answers.find(url);
            if (it == answers.end()) return VastFetchResult{VastFetchResult::Status::HttpError, 404, ""};
            return it->second;
        };
    }
};

// Builds a one-ad document that points on to next. Its ClickThrough is there to be ignored: the
// winning creative must use the InLine ad's target. The arguments go into the XML unescaped and
// without CDATA, so a URL with a bare & would break the document.
std::string Wrapper(const std::string& name, const std::string& next) {
    return R"(<VAST version="3.0"><Ad id=")" + name + R"("><Wrapper>
      <Impression>http://t/)" +
           name + R"(/imp</Impression>
      <Error>http://t/)" +
           name + R"(/err?c=[ERRORCODE]</Error>
      <VASTAdTagURI>)" +
           next + R"(</VASTAdTagURI>
      <Creatives><Creative><Linear>
        <TrackingEvents><Tracking event="start">http://t/)" +
           name + R"(/start</Tracking></TrackingEvents>
        <VideoClicks><ClickThrough>https://wrapper.example/no</ClickThrough><ClickTracking>http://t/)" +
           name +
           R"(/click</ClickTracking></VideoClicks>
      </Linear></Creative></Creatives>
    </Wrapper></Ad></VAST>)";
}

// Builds the end of a chain: a six-second ad with a price, a click target and one pixel of each
// kind under its name. The media text goes inside MediaFiles as it is, so the caller decides
// whether the ad is playable.
std::string InLine(const std::string& name, const std::string& media) {
    return R"(<VAST version="4.0"><Ad id=")" + name + R"("><InLine>
      <Impression>http://t/)" +
           name + R"(/imp</Impression>
      <Error>http://t/)" +
           name + R"(/err?c=[ERRORCODE]</Error>
      <Pricing model="CPM" currency="USD">1.25</Pricing>
      <Creatives><Creative><Linear>
        <Duration>00:00:06</Duration>
        <TrackingEvents><Tracking event="start">http://t/)" +
           name + R"(/start</Tracking></TrackingEvents>
        <VideoClicks><ClickThrough>https://inline.example/)" +
           name + R"(</ClickThrough><ClickTracking>http://t/)" + name + R"(/click</ClickTracking></VideoClicks>
        <MediaFiles>)" +
           media + R"(</MediaFiles>
      </Linear></Creative></Creatives>
    </InLine></Ad></VAST>)";
}

// The two files differ in type and URL but share their size and delivery, so the type is what
// makes one playable and the other not.
const std::string MP4 =
    R"(<MediaFile delivery="progressive" type="video/mp4" width="320" height="180">http://m/v.mp4</MediaFile>)";
const std::string FLV =
    R"(<MediaFile delivery="progressive" type="video/x-flv" width="320" height="180">http://m/v.flv</MediaFile>)";

TEST(VastResolver, WrapperChainsMergeEveryPingOutermostFirst) {
    FakeServer server;
    server.Xml("http://s/tag", Wrapper("w1", "http://s/w2"));
    server.Xml("http://s/w2", Wrapper("w2", "http://s/in"));
    server.Xml("http://s/in", InLine("in", MP4));
    VastResolveResult r = ResolveVast("http://s/tag", server.Fetch(), {});
    ASSERT_TRUE(r.Found) << r.Message;
    // Each layer is fetched once, from the outside in, and the merged lists below follow the same
    // order.
    EXPECT_EQ(server.requests, (std::vector<std::string>{"http://s/tag", "http://s/w2", "http://s/in"}));
    EXPECT_EQ(r.Ad.Id, "in");
    EXPECT_EQ(r.Ad.Impressions, (std::vector<std::string>{"http://t/w1/imp", "http://t/w2/imp", "http://t/in/imp"}));
    // All three error URLs stay with the ad, for failures that may still happen during playback.
    // ErrorPings is for failures met while resolving, and is empty here.
    EXPECT_EQ(r.Ad.Errors.size(), 3u);
    EXPECT_EQ(r.Ad.Tracking[int(VastEvent::Start)],
              (std::vector<std::string>{"http://t/w1/start", "http://t/w2/start", "http://t/in/start"}));
    EXPECT_FLOAT_EQ(r.Ad.Duration, 6);
    EXPECT_EQ(r.Ad.Pricing.Currency, "USD");
    EXPECT_EQ(r.Creative.Medium, VastCreative::Kind::Video);
    EXPECT_EQ(r.Creative.Url, "http://m/v.mp4");
    // The click goes where the InLine ad says; every layer's click pixel fires.
    EXPECT_EQ(r.Creative.ClickThrough, "https://inline.example/in");
    EXPECT_EQ(r.Creative.ClickTracking,
              (std::vector<std::string>{"http://t/w1/click", "http://t/w2/click", "http://t/in/click"}));
    EXPECT_TRUE(r.ErrorPings.empty());
}

TEST(VastResolver, FailuresLeaveErrorPixelsWithTheirCodes) {
    struct Case {
        std::string name;
        std::map<std::string, std::string> docs;  // URL -> body; "204" answers no content
        VastError error;
        std::vector<std::string> pinged;  // error URLs, in order
        // Fetches expected in total, counting the root tag.
        int requests;
    };
    const std::string errW1 = "http://t/w1/err?c=[ERRORCODE]";
    const std::string errW2 = "http://t/w2/err?c=[ERRORCODE]";
    const std::string errIn = "http://t/in/err?c=[ERRORCODE]";
    // A wrapper that points to itself costs six fetches, the root and five more, and its error URL
    // is pinged once although every layer repeats it. A 404 behind a wrapper is WrapperTimeout,
    // but at the root it is Undefined. A root that answers with no ad is no error at all: Found is
    // false and Error stays None.
    const Case cases[] = {
        {"loop cut after 5 wrappers",
         {{"http://s/tag", Wrapper("w1", "http://s/tag")}},
         VastError::WrapperLimit,
         {errW1},
         6},
        {"wrapper target 404",
         {{"http://s/tag", Wrapper("w1", "http://s/gone")}},
         VastError::WrapperTimeout,
         {errW1},
         2},
        {"wrapper target malformed",
         {{"http://s/tag", Wrapper("w1", "http://s/bad")}, {"http://s/bad", "<VAST version='3.0'><Ad>"}},
         VastError::XmlParse,
         {errW1},
         2},
        {"wrapper target not vast",
         {{"http://s/tag", Wrapper("w1", "http://s/html")}, {"http://s/html", "<html/>"}},
         VastError::Schema,
         {errW1},
         2},
        {"wrapper target empty",
         {{"http://s/tag", Wrapper("w1", "http://s/empty")},
          {"http://s/empty", "<VAST version='3.0'><Error>http://t/nofill</Error></VAST>"}},
         VastError::NoAdsAfterWrapper,
         {errW1, "http://t/nofill"},
         2},
        {"wrapper target 204",
         {{"http://s/tag", Wrapper("w1", "http://s/204")}, {"http://s/204", "204"}},
         VastError::NoAdsAfterWrapper,
         {errW1},
         2},
        {"no playable media after two wrappers",
         {{"http://s/tag", Wrapper("w1", "http://s/w2")},
          {"http://s/w2", Wrapper("w2", "http://s/in")},
          {"http://s/in", InLine("in", FLV)}},
         VastError::NoSupportedMedia,
         {errW1, errW2, errIn},
         3},
        {"root malformed", {{"http://s/tag", "<VAST"}}, VastError::XmlParse, {}, 1},
        {"root 204", {{"http://s/tag", "204"}}, VastError::None, {}, 1},
        {"root 404", {}, VastError::Undefined, {}, 1},
        {"root empty", {{"http://s/tag", "<VAST version='2.0'/>"}}, VastError::None, {}, 1},
    };
    for (const Case& c : cases) {
        FakeServer server;
        for (const auto& [url, body] : c.docs) {
            // The marker is turned into a real NoContent answer here; passed on as a body it would
            // be tested as malformed XML.
            if (body == "204") {
                server.answers[url] = {VastFetchResult::Status::NoContent, 204, ""};
            } else {
                server.Xml(url, body);
            }
        }
        VastResolveResult r = ResolveVast("http://s/tag", server.Fetch(), {});
        EXPECT_FALSE(r.Found) << c.name;
        EXPECT_EQ(r.Error, c.error) << c.name;
        std::vector<std::string> pinged;
        // Besides the URLs and their order, each ping must carry the code of the failure, as the
        // [ERRORCODE] macro in the URL is not yet filled in.
        for (const VastPing& p : r.ErrorPings) {
            pinged.push_back(p.Url);
            EXPECT_EQ(p.Code, c.error == VastError::None ? VastError::NoAdsAfterWrapper : c.error) << c.name;
        }
        EXPECT_EQ(pinged, c.pinged) << c.name;
        EXPECT_EQ(static_cast<int>(server.requests.size()), c.requests) << c.name;
    }
}

TEST(VastResolver, PodsInSequenceThenBuffetFirstShowableWins) {
    FakeServer server;
    // The pod's first ad (sequence 1) has only Flash video; its second has an MP4; the stand-alone
    // ad before them in the document comes after the pod.
    server.Xml("http://s/tag", R"(<VAST version="3.0">
      <Ad id="loose"><InLine><Creatives><Creative><Linear><Duration>00:00:05</Duration><MediaFiles>)" +
                                   MP4 +
                                   R"(</MediaFiles></Linear></Creative></Creatives></InLine></Ad>
      <Ad id="second" sequence="2"><InLine><Creatives><Creative><Linear><Duration>00:00:05</Duration><MediaFiles>)" +
                                   MP4 + R"(</MediaFiles></Linear></Creative></Creatives></InLine></Ad>
      <Ad id="first" sequence="1"><InLine><Error>http://t/first/err?c=[ERRORCODE]</Error><Creatives><Creative><Linear>
        <Duration>00:00:05</Duration><MediaFiles>)" +
                                   FLV + R"(</MediaFiles></Linear></Creative></Creatives></InLine></Ad>
    </VAST>)");
    VastResolveResult r = ResolveVast("http://s/tag", server.Fetch(), {});
    // Sequence 1 is tried first and fails on its media, then sequence 2 wins, so the stand-alone
    // ad is not needed.
    ASSERT_TRUE(r.Found);
    EXPECT_EQ(r.Ad.Id, "second");
    // A successful result can still carry pings: the ad that was passed over has to be told why.
    ASSERT_EQ(r.ErrorPings.size(), 1u);
    EXPECT_EQ(r.ErrorPings[0].Url, "http://t/first/err?c=[ERRORCODE]");
    EXPECT_EQ(r.ErrorPings[0].Code, VastError::NoSupportedMedia);
}

TEST(VastResolver, ChoosesMediaByTypeAndSizeAndFallsBackToImages) {
    // The tests below refer to these by index, 0 to 4. The last has no size, and the third is
    // marked as streaming.
    std::vector<VastMediaFile> files = {
        {"a", "video/x-flv", 1280, 720, 0, false}, {"b", "video/mp4", 1920, 1080, 0, false},
        {"c", "video/webm", 1280, 720, 0, true},   {"d", "video/webm", 1024, 576, 0, false},
        {"e", "video/mp4", 0, 0, 0, false},
    };
    // Of the two playable files with a size, "d" is 256 pixels narrower than the target and "b" is
    // 640 wider, so "d" at index 3 is chosen.
    EXPECT_EQ(ChooseMediaFile(files, 1280, 720), 3);  // streaming and Flash are out
    EXPECT_EQ(ChooseMediaFile(files, 1920, 1080), 1);
    EXPECT_EQ(ChooseMediaFile(files, 320, 180), 3);
    // With nothing playable in the list the result is -1, which must be checked before it is used
    // as an index.
    EXPECT_EQ(ChooseMediaFile({files[0], files[2]}, 1280, 720), -1);
    // A file without a size is still usable when it is the sole choice, though it lost to the
    // sized files above.
    EXPECT_EQ(ChooseMediaFile({files[4]}, 1280, 720), 0);

    VastAd ad;
    ad.HasLinear = true;
    ad.Duration = 10;
    ad.ClickThrough = "https://linear.example";
    // Flash is the only video at first, so the choice has to fall back to the pictures. The larger
    // picture wins although it is listed second, and it brings its own click target instead of the
    // linear one.
    ad.MediaFiles = {files[0]};
    ad.Images = {{"small.png", "image/png", 300, 250, "", {"http://t/ct"}, {}},
                 {"big.jpg", "image/jpeg", 1200, 700, "https://big.example", {}, {}}};
    VastResolveOptions options;
    VastCreative creative = ChooseCreative(ad, options);
    EXPECT_EQ(creative.Medium, VastCreative::Kind::Image);
    EXPECT_EQ(creative.Url, "big.jpg");
    EXPECT_EQ(creative.ClickThrough, "https://big.example");

    // One playable file is enough for video to be preferred over both pictures.
    ad.MediaFiles.push_back(files[1]);
    EXPECT_EQ(ChooseCreative(ad, options).Medium, VastCreative::Kind::Video);
    options.AllowVideo = false;
    EXPECT_EQ(ChooseCreative(ad, options).Url, "big.jpg");
    // With video switched off and no pictures left, the result is Kind::None, even though the MP4
    // is still in the list.
    ad.Images.clear();
    EXPECT_EQ(ChooseCreative(ad, options).Medium, VastCreative::Kind::None);
}

}  // namespace
}  // namespace mf
