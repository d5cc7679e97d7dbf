/*
 * Checks parsing, macro replacement and playback events from literal inputs and expected results.
 * The parser tests pass XML text to ParseVastDocument and compare the fields of the ads it
 * returns; the macro tests fill a VastMacroValues and compare whole URLs; the playback tests step
 * a VastPlayback through an ad and collect the events returned by each call. Table-driven tests
 * keep their cases in a local struct and print the case on a failure. Where a list is indexed, an
 * ASSERT on its size usually comes first, so a wrong parse ends the test and does not read past
 * the end.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/sdk/vast/VastMacros.h"
#include "engine/sdk/vast/VastParser.h"
#include "engine/sdk/vast/VastPlayback.h"

namespace mf {
namespace {

// One ad written untidily on purpose: spaces inside the first CDATA and around the price, a
// lower-case currency, an upper-case media type, "image/jpg", and a companion without a picture.
// The expectations below depend on these quirks, so tidying the text would remove coverage. In the
// Error element the first of the three closing brackets belongs to the macro and the other two end
// the CDATA.
constexpr const char* INLINE_30 = R"(<?xml version="1.0" encoding="UTF-8"?>
<VAST version="3.0">
  <Ad id="a1">
    <InLine>
      <AdSystem>Test</AdSystem><AdTitle>Carrots</AdTitle>
      <Impression><![CDATA[ http://127.0.0.1/imp?cb=[CACHEBUSTING] ]]></Impression>
      <Impression>http://127.0.0.1/imp2</Impression>
      <Error><![CDATA[http://127.0.0.1/err?code=[ERRORCODE]]]></Error>
      <Pricing model="CPM" currency="eur"> 2.50 </Pricing>
      <Creatives>
        <Creative>
          <Linear skipoffset="00:00:05">
            <Duration>00:00:15.500</Duration>
            <TrackingEvents>
              <Tracking event="start"><![CDATA[http://127.0.0.1/t/start]]></Tracking>
              <Tracking event="firstQuartile">http://127.0.0.1/t/q1</Tracking>
              <Tracking event="midpoint">http://127.0.0.1/t/mid</Tracking>
              <Tracking event="thirdQuartile">http://127.0.0.1/t/q3</Tracking>
              <Tracking event="complete">http://127.0.0.1/t/complete</Tracking>
              <Tracking event="close">http://127.0.0.1/t/close</Tracking>
              <Tracking event="creativeView">http://127.0.0.1/t/view</Tracking>
              <Tracking event="mute">http://127.0.0.1/t/mute</Tracking>
            </TrackingEvents>
            <VideoClicks>
              <ClickThrough><![CDATA[https://example.com/game]]></ClickThrough>
              <ClickTracking>http://127.0.0.1/click</ClickTracking>
            </VideoClicks>
            <MediaFiles>
              <MediaFile delivery="progressive" type="video/mp4" width="1280" height="720" bitrate="800">
                <![CDATA[http://127.0.0.1/m/720.mp4]]>
              </MediaFile>
              <MediaFile delivery="streaming" type="VIDEO/WEBM" width="640" height="360">http://127.0.0.1/m/s.webm</MediaFile>
            </MediaFiles>
          </Linear>
        </Creative>
        <Creative>
          <CompanionAds>
            <Companion width="300" height="250">
              <StaticResource creativeType="image/jpg"><![CDATA[http://127.0.0.1/c.jpg]]></StaticResource>
              <CompanionClickThrough>https://example.com/c</CompanionClickThrough>
              <CompanionClickTracking>http://127.0.0.1/cclick</CompanionClickTracking>
            </Companion>
            <Companion width="728" height="90">
              <HTMLResource><![CDATA[<b>not an image</b>]]></HTMLResource>
            </Companion>
          </CompanionAds>
        </Creative>
      </Creatives>
    </InLine>
  </Ad>
</VAST>)";

// Walks the parsed ad from top to bottom. Values are compared in their normalised form, so a
// failure may mean that a value was found but not trimmed, converted or changed in case.
TEST(VastParser, ReadsAnInLineAdWithEverythingTheGameUses) {
    VastParseResult r = ParseVastDocument(INLINE_30);
    ASSERT_EQ(r.Error, VastError::None) << r.Message;
    EXPECT_EQ(r.Document.Version, "3.0");
    // The reference below points into this list, so the test must stop here if the ad is absent.
    ASSERT_EQ(r.Document.Ads.size(), 1u);
    const VastAd& ad = r.Document.Ads[0];
    EXPECT_EQ(ad.Id, "a1");
    EXPECT_FALSE(ad.IsWrapper);
    // The spaces inside the CDATA are gone, while [CACHEBUSTING] is still there: parsing leaves
    // macros alone, and ReplaceVastMacros fills them in a separate step.
    EXPECT_EQ(ad.Impressions,
              (std::vector<std::string>{"http://127.0.0.1/imp?cb=[CACHEBUSTING]", "http://127.0.0.1/imp2"}));
    EXPECT_EQ(ad.Errors, (std::vector<std::string>{"http://127.0.0.1/err?code=[ERRORCODE]"}));
    // " 2.50 " is trimmed and read as 2.5, and "eur" comes back in upper case, so later code can
    // compare currencies without regard to how a server wrote them.
    EXPECT_DOUBLE_EQ(ad.Pricing.Value, 2.5);
    EXPECT_EQ(ad.Pricing.Currency, "EUR");
    EXPECT_EQ(ad.Pricing.Model, "CPM");
    ASSERT_TRUE(ad.HasLinear);
    // Both times become seconds: 00:00:15.500 gives 15.5 and the skipoffset 00:00:05 gives 5.
    EXPECT_FLOAT_EQ(ad.Duration, 15.5f);
    EXPECT_FLOAT_EQ(ad.SkipOffset, 5.0f);
    // Tracking is indexed by the event's number and holds a list of URLs per event, because
    // several pixels may wait for the same event.
    EXPECT_EQ(ad.Tracking[int(VastEvent::Start)], (std::vector<std::string>{"http://127.0.0.1/t/start"}));
    EXPECT_EQ(ad.Tracking[int(VastEvent::ThirdQuartile)], (std::vector<std::string>{"http://127.0.0.1/t/q3"}));
    // VAST 2's "close" is the later "closeLinear"; events the game does not fire are dropped.
    EXPECT_EQ(ad.Tracking[int(VastEvent::CloseLinear)], (std::vector<std::string>{"http://127.0.0.1/t/close"}));
    EXPECT_EQ(ad.Tracking[int(VastEvent::Mute)].size(), 1u);
    // An event that the document does not name leaves an empty list in its place.
    EXPECT_TRUE(ad.Tracking[int(VastEvent::Skip)].empty());
    EXPECT_EQ(ad.ClickThrough, "https://example.com/game");
    EXPECT_EQ(ad.ClickTracking, (std::vector<std::string>{"http://127.0.0.1/click"}));
    // The streaming file is kept and marked, not dropped. The parser records what the document
    // offers; ChooseMediaFile decides later what can be played.
    ASSERT_EQ(ad.MediaFiles.size(), 2u);
    EXPECT_EQ(ad.MediaFiles[0].Url, "http://127.0.0.1/m/720.mp4");
    EXPECT_EQ(ad.MediaFiles[0].Width, 1280);
    EXPECT_EQ(ad.MediaFiles[0].Bitrate, 800);
    EXPECT_FALSE(ad.MediaFiles[0].Streaming);
    // Written as "VIDEO/WEBM" in the document; lower case lets later code compare types directly.
    EXPECT_EQ(ad.MediaFiles[1].Type, "video/webm");
    EXPECT_TRUE(ad.MediaFiles[1].Streaming);
    // The document has two companions, but the second holds only an HTMLResource and so gives no
    // image.
    ASSERT_EQ(ad.Images.size(), 1u);
    // "image/jpg" is turned into the registered name "image/jpeg", so one spelling is enough for
    // the code that chooses a picture.
    EXPECT_EQ(ad.Images[0].Type, "image/jpeg");
    EXPECT_EQ(ad.Images[0].Url, "http://127.0.0.1/c.jpg");
    EXPECT_EQ(ad.Images[0].Width, 300);
    // A companion keeps its own click target and click pixels, apart from those of the linear
    // creative checked above.
    EXPECT_EQ(ad.Images[0].ClickThrough, "https://example.com/c");
    EXPECT_EQ(ad.Images[0].ClickTracking, (std::vector<std::string>{"http://127.0.0.1/cclick"}));
}

// Puts a wrapper, an ad with only a non-linear image and an ad of no known kind into one document,
// then parses a document that has no ad at all.
TEST(VastParser, ReadsWrappersPodsNonLinearImagesAndEmptyDocuments) {
    VastParseResult r = ParseVastDocument(R"(<VAST version="4.2">
      <Ad id="w" sequence="2"><Wrapper>
        <Impression>http://127.0.0.1/wimp</Impression>
        <VASTAdTagURI><![CDATA[http://127.0.0.1/next.xml]]></VASTAdTagURI>
        <Creatives><Creative><Linear><TrackingEvents>
          <Tracking event="complete">http://127.0.0.1/wdone</Tracking>
        </TrackingEvents></Linear></Creative></Creatives>
      </Wrapper></Ad>
      <Ad id="n" sequence="1"><InLine><Creatives><Creative><NonLinearAds>
        <NonLinear width="480" height="320" minSuggestedDuration="00:00:10">
          <StaticResource creativeType="image/png">http://127.0.0.1/n.png</StaticResource>
          <NonLinearClickThrough>https://example.com/n</NonLinearClickThrough>
        </NonLinear>
      </NonLinearAds></Creative></Creatives></InLine></Ad>
      <Ad id="junk"><Unknown/></Ad>
    </VAST>)");
    ASSERT_EQ(r.Error, VastError::None) << r.Message;
    // Three Ad elements go in and two come out: "junk" has neither an InLine nor a Wrapper, and it
    // is left out without failing the rest of the document.
    ASSERT_EQ(r.Document.Ads.size(), 2u);
    EXPECT_TRUE(r.Document.Ads[0].IsWrapper);
    // Sequence 2 stands at index 0, so the parser keeps document order. Putting a pod in sequence
    // is the resolver's work.
    EXPECT_EQ(r.Document.Ads[0].Sequence, 2);
    EXPECT_EQ(r.Document.Ads[0].AdTagUri, "http://127.0.0.1/next.xml");
    // A wrapper's Linear has no Duration or MediaFiles, yet its tracking must be read, since it is
    // merged into the ad that the wrapper leads to.
    EXPECT_EQ(r.Document.Ads[0].Tracking[int(VastEvent::Complete)].size(), 1u);
    // A non-linear picture must not count as a linear creative; it goes into Images with its click
    // target.
    EXPECT_FALSE(r.Document.Ads[1].HasLinear);
    ASSERT_EQ(r.Document.Ads[1].Images.size(), 1u);
    EXPECT_EQ(r.Document.Ads[1].Images[0].Url, "http://127.0.0.1/n.png");
    EXPECT_EQ(r.Document.Ads[1].Images[0].ClickThrough, "https://example.com/n");
    EXPECT_EQ(r.Document.Ads[1].CreativeCount, 1);

    // No ad is a valid answer, not a parse error. The Error element sits directly under VAST here,
    // so its URL belongs to the document and not to an ad.
    VastParseResult empty = ParseVastDocument(R"(<VAST version="2.0"><Error>http://127.0.0.1/nofill</Error></VAST>)");
    ASSERT_EQ(empty.Error, VastError::None);
    EXPECT_TRUE(empty.Document.Ads.empty());
    EXPECT_EQ(empty.Document.Errors, (std::vector<std::string>{"http://127.0.0.1/nofill"}));
}

// Covers wrapper attributes and their defaults by version, tracking gathered across several
// creatives, progress events, and tracking for pictures. The three ads are read by index, in
// document order.
TEST(VastParser, ReadsWhatWrappersAllowAndTheTrackingOfEveryCreative) {
    VastParseResult r = ParseVastDocument(R"(<VAST version="4.1">
      <Ad id="w1"><Wrapper allowMultipleAds="true" followAdditionalWrappers="false">
        <VASTAdTagURI>http://127.0.0.1/next.xml</VASTAdTagURI>
        <Creatives>
          <Creative><Linear><TrackingEvents>
            <Tracking event="start">http://127.0.0.1/a/start</Tracking>
            <Tracking event="progress" offset="00:00:05">http://127.0.0.1/a/p5</Tracking>
          </TrackingEvents></Linear></Creative>
          <Creative><Linear><TrackingEvents>
            <Tracking event="start">http://127.0.0.1/b/start</Tracking>
            <Tracking event="creativeView">http://127.0.0.1/b/view</Tracking>
          </TrackingEvents></Linear></Creative>
        </Creatives>
      </Wrapper></Ad>
      <Ad id="w2"><Wrapper><VASTAdTagURI>http://127.0.0.1/other.xml</VASTAdTagURI></Wrapper></Ad>
      <Ad id="in"><InLine><AdServingId>serve-7</AdServingId><Creatives>
        <Creative><Linear><Duration>00:00:10</Duration>
          <TrackingEvents>
            <Tracking event="progress" offset="25%">http://127.0.0.1/in/p25</Tracking>
            <Tracking event="progress">http://127.0.0.1/in/no-offset</Tracking>
          </TrackingEvents>
          <MediaFiles><MediaFile type="video/mp4" fileSize="123456">http://127.0.0.1/m.mp4</MediaFile></MediaFiles>
        </Linear></Creative>
        <Creative><NonLinearAds>
          <TrackingEvents>
            <Tracking event="creativeView">http://127.0.0.1/n/view</Tracking>
            <Tracking event="close">http://127.0.0.1/n/close</Tracking>
          </TrackingEvents>
          <NonLinear><StaticResource creativeType="image/png">http://127.0.0.1/n.png</StaticResource></NonLinear>
        </NonLinearAds></Creative>
        <Creative><CompanionAds><Companion>
          <StaticResource creativeType="image/jpeg">http://127.0.0.1/c.jpg</StaticResource>
          <TrackingEvents><Tracking event="creativeView">http://127.0.0.1/c/view</Tracking></TrackingEvents>
        </Companion></CompanionAds></Creative>
      </Creatives></InLine></Ad>
    </VAST>)");
    ASSERT_EQ(r.Error, VastError::None) << r.Message;
    ASSERT_EQ(r.Document.Ads.size(), 3u);
    const VastAd& w1 = r.Document.Ads[0];
    // Both attributes are set to the opposite of the VAST 4.1 defaults, which the second wrapper
    // below shows. A parser that ignored them would fail here.
    EXPECT_TRUE(w1.AllowMultipleAds);
    EXPECT_FALSE(w1.FollowAdditionalWrappers);
    // A wrapper's second linear creative tracks as much as its first.
    EXPECT_EQ(w1.Tracking[int(VastEvent::Start)],
              (std::vector<std::string>{"http://127.0.0.1/a/start", "http://127.0.0.1/b/start"}));
    EXPECT_EQ(w1.Tracking[int(VastEvent::CreativeView)], (std::vector<std::string>{"http://127.0.0.1/b/view"}));
    // Progress events have a list of their own, since each needs its offset beside its URL. The
    // offset stays as text: "25%" means nothing in seconds until a duration is known, and a
    // wrapper has none.
    ASSERT_EQ(w1.Progress.size(), 1u);
    EXPECT_EQ(w1.Progress[0].Offset, "00:00:05");
    // The two Creative elements are counted separately even though their tracking was merged into
    // the same lists.
    EXPECT_EQ(w1.CreativeCount, 2);
    // VAST 3 and later: a wrapper allows one stand-alone ad and further wrappers unless it says otherwise.
    EXPECT_FALSE(r.Document.Ads[1].AllowMultipleAds);
    EXPECT_TRUE(r.Document.Ads[1].FollowAdditionalWrappers);
    const VastAd& in = r.Document.Ads[2];
    EXPECT_EQ(in.AdServingId, "serve-7");
    ASSERT_EQ(in.Progress.size(), 1u);  // a progress event without an offset is dropped
    EXPECT_EQ(in.Progress[0].Offset, "25%");
    ASSERT_EQ(in.MediaFiles.size(), 1u);
    EXPECT_EQ(in.MediaFiles[0].FileSize, 123456u);
    // The non-linear picture and the companion share one list in document order, so index 0 is
    // n.png and index 1 is c.jpg.
    ASSERT_EQ(in.Images.size(), 2u);
    // These TrackingEvents belong to NonLinearAds, a level above the picture, and must still reach
    // the image. The companion's are inside the Companion itself.
    EXPECT_EQ(in.Images[0].Tracking[int(VastEvent::CreativeView)],
              (std::vector<std::string>{"http://127.0.0.1/n/view"}));
    // "close" maps to CloseLinear for a picture too, as it does for a linear creative.
    EXPECT_EQ(in.Images[0].Tracking[int(VastEvent::CloseLinear)],
              (std::vector<std::string>{"http://127.0.0.1/n/close"}));
    EXPECT_EQ(in.Images[1].Tracking[int(VastEvent::CreativeView)],
              (std::vector<std::string>{"http://127.0.0.1/c/view"}));

    // VAST 2 had neither attribute and allowed both.
    VastParseResult old = ParseVastDocument(
        R"(<VAST version="2.0"><Ad><Wrapper><VASTAdTagURI>http://127.0.0.1/x</VASTAdTagURI></Wrapper></Ad></VAST>)");
    ASSERT_EQ(old.Document.Ads.size(), 1u);
    EXPECT_TRUE(old.Document.Ads[0].AllowMultipleAds);
    EXPECT_TRUE(old.Document.Ads[0].FollowAdditionalWrappers);
}

// Pairs each kind of bad document with the error it must give. The code matters as much as the
// refusal, because the resolver reports it with the error pings.
TEST(VastParser, RefusesBadDocumentsWithTheirVastCodes) {
    struct Case {
        std::string name;
        std::string xml;
        VastError error;
    };
    // Well-formed apart from its size: the spaces alone reach the limit, and the tags around them
    // take it over. A shorter version would be a valid document without ads, so the size is what
    // is being refused.
    std::string big = "<VAST version=\"3.0\">" + std::string(VAST_MAX_DOCUMENT_BYTES, ' ') + "</VAST>";
    // The cases show three stages: text that is not complete XML, XML whose root is not VAST, and
    // a VAST root whose version is absent or out of range. An empty string counts as broken XML,
    // not as an answer without ads.
    const Case cases[] = {
        {"malformed", "<VAST version=\"3.0\"><Ad>", VastError::XmlParse},
        {"not xml", "{\"ads\": []}", VastError::XmlParse},
        {"empty body", "", VastError::XmlParse},
        {"not vast", "<html><body>hello</body></html>", VastError::Schema},
        {"no version", "<VAST><Ad/></VAST>", VastError::Version},
        {"version 1", "<VAST version=\"1.0\"/>", VastError::Version},
        {"version 5", "<VAST version=\"5.0\"/>", VastError::Version},
        {"over 1 MB", big, VastError::XmlParse},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseVastDocument(c.xml).Error, c.error) << c.name;
    }
}

TEST(VastParser, NeverExpandsEntitiesOrReadsADtd) {
    // The classic entity bomb and an external entity: neither is expanded, so the URL keeps the
    // reference as text and no file is read.
    VastParseResult r = ParseVastDocument(R"(<?xml version="1.0"?>
      <!DOCTYPE VAST [
        <!ENTITY a "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa">
        <!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">
        <!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;">
        <!ENTITY x SYSTEM "file:///etc/passwd">
      ]>
      <VAST version="3.0"><Ad><InLine>
        <Impression>http://127.0.0.1/i?&c;</Impression>
        <Error>http://127.0.0.1/e?&x;</Error>
      </InLine></Ad></VAST>)");
    // The DOCTYPE does not make the parse fail; the ad after it is read as usual, with the
    // references left unexpanded.
    ASSERT_EQ(r.Error, VastError::None) << r.Message;
    ASSERT_EQ(r.Document.Ads.size(), 1u);
    EXPECT_EQ(r.Document.Ads[0].Impressions[0], "http://127.0.0.1/i?&c;");
    EXPECT_EQ(r.Document.Ads[0].Errors[0], "http://127.0.0.1/e?&x;");
}

// ParseVastOffset takes a clock time or a percentage and returns seconds, with -1 for text it
// refuses.
TEST(VastParser, TimesAndOffsets) {
    struct Case {
        const char* text;
        // The length in seconds that a percentage refers to. The clock times pass 0 here and still
        // parse, so they do not need it.
        float duration;
        float expected;
    };
    // Worked values: 00:01:02.5 is 60 + 2.5 = 62.5, and 25% of 20 is 5. Spaces around a time are
    // ignored. Refused are 60 in the seconds place, a bare number, a point with no digits after
    // it, a sign, more than 100%, and a percentage of an unknown (zero) duration.
    const Case cases[] = {
        {"00:00:15", 0, 15},
        {"00:01:02.5", 0, 62.5f},
        {" 01:00:00.250 ", 0, 3600.25f},
        {"00:00:60", 0, -1},
        {"15", 0, -1},
        {"00:00:1x", 0, -1},
        {"00:00:10.", 0, -1},
        {"", 0, -1},
        {"-00:00:01", 0, -1},
        {"25%", 20, 5},
        {"100%", 8, 8},
        {"150%", 20, -1},
        {"10%", 0, -1},
        {"x%", 20, -1},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(ParseVastOffset(c.text, c.duration), c.expected) << c.text;
    }
}

// Fills one set of values and runs every URL in the table against it, then repeats a few macros
// with most values left unset.
TEST(VastMacros, ReplacesTheKnownMacrosAndEncodesTheirValues) {
    VastMacroValues v;
    v.ErrorCode = VastError::WrapperLimit;
    // Printed as a clock time with milliseconds: 62.25 s is 00:01:02.250, and each colon becomes
    // %3A in the URL.
    v.AdPlayhead = 62.25f;
    v.UnixMillis = 1798061400123;  // 2026-12-23T21:30:00.123Z
    // Padded with zeros to eight digits, so 4711 appears as 00004711. CACHEBUSTING and RANDOM, in
    // either case, give the same number within one call.
    v.CacheBuster = 4711;
    // Has a space and an ampersand to prove the encoding: unencoded, the & would end the gdpr
    // parameter and start another one.
    v.GdprConsent = "CO a&b";
    v.LimitAdTracking = true;
    v.AssetUri = "http://m.example/clip.webm";
    v.MediaMime = "video/webm";
    v.PodSequence = 2;
    v.AdServingId = "serve-1";
    v.PlayerWidth = 1280;
    v.PlayerHeight = 720;
    v.ClientUa = "Mowfield/1.0";
    struct Case {
        const char* url;
        const char* expected;
    };
    // An unknown name stays in the URL with its brackets, unlike a known macro without a value,
    // which becomes empty text. In "[a[ERRORCODE]]" the outer bracket starts no macro, yet the
    // inner one is still found and replaced, and the outer pair remains.
    const Case cases[] = {
        {"http://h/e?c=[ERRORCODE]", "http://h/e?c=302"},
        // A game has no content video: its playhead is one of the macros left out.
        {"http://h/p?t=[ADPLAYHEAD]&c=[CONTENTPLAYHEAD]", "http://h/p?t=00%3A01%3A02.250&c="},
        {"http://h/t?ts=[TIMESTAMP]", "http://h/t?ts=2026-12-23T21%3A30%3A00.123Z"},
        {"http://h/c?cb=[CACHEBUSTING]&r=[RANDOM]&s=[random]", "http://h/c?cb=00004711&r=00004711&s=00004711"},
        {"http://h/a?u=[ASSETURI]&m=[MEDIAMIME]", "http://h/a?u=http%3A%2F%2Fm.example%2Fclip.webm&m=video%2Fwebm"},
        {"http://h/a?p=[PODSEQUENCE]&id=[ADSERVINGID]&sz=[PLAYERSIZE]", "http://h/a?p=2&id=serve-1&sz=1280%2C720"},
        {"http://h/a?ua=[CLIENTUA]", "http://h/a?ua=Mowfield%2F1.0"},
        // Identifiers the game never shares read -2; macros it cannot know are left out.
        {"http://h/i?ifa=[IFA]&t=[IFATYPE]&ip=[DEVICEIP]&ll=[LATLONG]", "http://h/i?ifa=-2&t=-2&ip=-2&ll=-2"},
        {"http://h/n?p=[PAGEURL]&d=[DOMAIN]&b=[APPBUNDLE]&k=[BREAKPOSITION]", "http://h/n?p=&d=&b=&k="},
        {"http://h/g?gdpr=[GDPRCONSENT]&lat=[LIMITADTRACKING]", "http://h/g?gdpr=CO%20a%26b&lat=1"},
        {"http://h/u?x=[UNKNOWN]&[ERRORCODE]", "http://h/u?x=[UNKNOWN]&302"},
        {"http://h/s?[a[ERRORCODE]]", "http://h/s?[a302]"},
        {"http://h/plain", "http://h/plain"},
    };
    for (const Case& c : cases) EXPECT_EQ(ReplaceVastMacros(c.url, v), c.expected) << c.url;

    // Values nobody set become empty text, not 0 or a made-up value. LimitAdTracking is the
    // exception: false is a real answer and is sent as 0.
    VastMacroValues none;
    none.LimitAdTracking = false;
    EXPECT_EQ(
        ReplaceVastMacros("e=[ERRORCODE]&t=[ADPLAYHEAD]&lat=[LIMITADTRACKING]&u=[ASSETURI]&p=[PODSEQUENCE]", none),
        "e=&t=&lat=0&u=&p=");
}

// Plays a whole ten-second ad at several step sizes and expects the same event list from each, so
// events must depend on the playhead crossing a mark and not on the frame rate.
TEST(VastPlayback, QuartilesInOrderEachOnceWhateverTheStep) {
    // From about 60 frames a second up to a single step ten times as long as the ad, where the
    // quartiles and the completion must come from one call, still in order.
    for (float step : {0.0166667f, 0.5f, 3.0f, 100.0f}) {
        VastPlayback playback(10);
        std::vector<VastEvent> seen;
        // Copies just the first Count entries, as the rest of the Events storage carries no
        // meaning.
        auto take = [&](const VastEventList& list) {
            for (int i = 0; i < list.Count; ++i) seen.push_back(list.Events[i]);
        };
        // A step of zero stands for the first frame: it starts the ad without moving the playhead.
        take(playback.Advance(0));
        while (!playback.Completed()) take(playback.Advance(step));
        // One more step after completion must add nothing to the list.
        take(playback.Advance(step));
        take(playback.SetMuted(true));
        take(playback.SetMuted(false));
        // Muting a second time yields no event: the expected list has one Mute and one Unmute for
        // three calls.
        take(playback.SetMuted(true));
        // The ad has completed, so the first Close gives CloseLinear. The second gives nothing.
        take(playback.Close());
        take(playback.Close());
        std::vector<VastEvent> expected = {VastEvent::CreativeView, VastEvent::Start,         VastEvent::FirstQuartile,
                                           VastEvent::Midpoint,     VastEvent::ThirdQuartile, VastEvent::Complete,
                                           VastEvent::Mute,         VastEvent::Unmute,        VastEvent::CloseLinear};
        EXPECT_EQ(seen, expected) << "step " << step;
        // The playhead stops at the duration, even after a step of 100 s.
        EXPECT_FLOAT_EQ(playback.Playhead(), 10);
    }
}

// Closes an ad halfway through. Close gives Skip if the offset has been reached and no event
// otherwise; CloseLinear is kept for an ad that completed.
TEST(VastPlayback, OnlyASkippableAdPastItsOffsetSkipsAndClosingStopsTheQuartiles) {
    struct Case {
        const char* what;
        // Seconds into the ad from which it may be skipped; -1 means that it cannot be skipped.
        float skipOffset;
        float watched;
        bool skipped;
    };
    // All four cases watch 4 s and differ in the offset alone. The last one fixes the boundary: an
    // offset of exactly 4 counts as reached.
    for (const Case& c : {Case{"not skippable", -1, 4, false}, Case{"before the offset", 5, 4, false},
                          Case{"past the offset", 3, 4, true}, Case{"at the offset", 4, 4, true}}) {
        SCOPED_TRACE(c.what);
        VastPlayback playback(8, c.skipOffset);
        EXPECT_EQ(playback.Advance(0).Count, 2);        // creativeView, start
        // Of 8 s, the first quartile is at 2 s and the midpoint at 4 s. Reaching a mark exactly is
        // enough to fire it.
        VastEventList q = playback.Advance(c.watched);  // first quartile and midpoint
        ASSERT_EQ(q.Count, 2);
        EXPECT_EQ(q.Events[1], VastEvent::Midpoint);
        VastEventList closed = playback.Close();
        ASSERT_EQ(closed.Count, c.skipped ? 1 : 0);
        if (c.skipped) {
            EXPECT_EQ(closed.Events[0], VastEvent::Skip);
        }
        // This step would run past the end of the ad, so an empty result proves that Close stopped
        // it. The checks below confirm that nothing was recorded as fired either.
        EXPECT_EQ(playback.Advance(10).Count, 0);
        EXPECT_FALSE(playback.Fired(VastEvent::ThirdQuartile));
        EXPECT_FALSE(playback.Fired(VastEvent::CloseLinear));
        EXPECT_FALSE(playback.Completed());
    }
}

// Progress marks come back as positions in the offset list given to the constructor, which lets
// the caller find the URL that belongs to each one.
TEST(VastPlayback, EachProgressOffsetOnceWhenThePlayheadPassesIt) {
    for (float step : {0.0166667f, 0.7f, 20.0f}) {
        SCOPED_TRACE(step);
        // The offsets are out of order on purpose: index 1 is the one at 0 s. The mark at 40 s
        // lies beyond the ten-second ad and must fire at the end, or its pixel would be lost.
        VastPlayback playback(10, -1, {2.5f, 0.0f, 9.99f, 40.0f});  // past the end counts at the end
        const VastEventList first = playback.Advance(0);            // the one at 0 s comes with the first frame
        ASSERT_EQ(first.ProgressCount, 1);
        EXPECT_EQ(first.Progress[0], 1);
        std::vector<int> seen = {1};
        while (!playback.Completed()) {
            const VastEventList list = playback.Advance(step);
            for (int i = 0; i < list.ProgressCount; ++i) seen.push_back(list.Progress[i]);
        }
        EXPECT_EQ(playback.Advance(step).ProgressCount, 0);
        // Sorted because a large step passes several marks in one call: the 20 s step reports
        // indexes 0, 2 and 3 together. The test asks that each index appears once, not in which
        // order.
        std::vector<int> sorted = seen;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2, 3}));
    }
}

}  // namespace
}  // namespace mf
