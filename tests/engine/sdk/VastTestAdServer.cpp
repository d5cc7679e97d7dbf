/*
 * Serves ad documents and media to tests over local HTTP, records what was asked for, and builds
 * the documents and pictures to serve. One catch-all route looks up the path in a table filled by
 * Set and applies that entry's stall, failures, status and body. Requests under /t/ are logged as
 * tracking hits and the others as ordinary requests. The document builders write {base} where the
 * server's address belongs, and the route replaces it when it answers. The table, the counters and
 * both logs share one mutex, since handlers run on the server's threads while a test reads them.
 */
#include "VastTestAdServer.h"

#include <stb_image_write.h>

#include <algorithm>

namespace mf::test {

namespace {

// The search goes on after the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, or the loop would not end.
std::string ReplaceAll(std::string s, const std::string& what, const std::string& with) {
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size())) {
        s.replace(at, what.size(), with);
    }
    return s;
}

}  // namespace

VastTestAdServer::VastTestAdServer() {
    // The lambda keeps a pointer to this object, so the object has to outlive the running server.
    _http.Routes().Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
        Answer answer;
        bool known = false;
        bool failNow = false;
        int nth = 0;
        {
            // The lock covers logging, lookup and counting, and ends before the stall and the
            // reply. A slow answer therefore does not block other requests or a test reading the
            // logs.
            std::lock_guard lock(_mutex);
            if (req.path.rfind("/t/", 0) == 0) {
                std::string hit = req.path;
                // Keeps the error code and drops other parameters such as the cache buster, so
                // that tests can compare fixed text: /t/a/imp?cb=123 is logged as /t/a/imp, while
                // /t/a/err?c=302 keeps its code.
                if (req.has_param("c")) hit += "?c=" + req.get_param_value("c");
                _hits.push_back(hit);
            } else {
                std::string line = req.path;
                bool first = true;
                // Ordinary requests keep all their parameters, joined again from the parsed pairs.
                // The values are already decoded, so the line can differ from the URL as it was
                // sent.
                for (const auto& [k, v] : req.params) {
                    line += first ? '?' : '&';
                    line += k + "=" + v;
                    first = false;
                }
                _requests.push_back(line);
            }
            auto it = _answers.find(req.path);
            if (it != _answers.end()) {
                // Copied while locked, because Set may replace the table entry once the lock is
                // released.
                answer = it->second;
                known = true;
                // Counts from 1. With failFirst at 2, requests 1 and 2 get status 500 and the
                // third gets the normal answer.
                nth = ++_served[req.path];
                failNow = nth <= answer.failFirst;
            }
        }
        if (answer.stallMs > 0) _http.Stall(std::chrono::milliseconds(answer.stallMs));
        if (!known) {
            // Tracking paths are pixels: always there unless the table says otherwise.
            res.status = req.path.rfind("/t/", 0) == 0 ? 200 : 404;
            return;
        }
        if (failNow) {
            res.status = 500;
            return;
        }
        res.status = answer.status;
        if (answer.endless) {
            // Never marks the body as finished, so the client receives 64 KiB pieces until it
            // gives up and the write fails.
            res.set_chunked_content_provider(answer.contentType, [](size_t, httplib::DataSink& sink) {
                static const std::string piece(64 * 1024, 'v');
                return sink.write(piece.data(), piece.size());
            });
            return;
        }
        // A body made per request replaces the fixed one, in the local copy alone. It receives the
        // request's number, so it can answer differently each time.
        if (answer.bodyFor) answer.body = answer.bodyFor(nth);
        // The address is filled in while answering because a document may be built before the
        // server has started and has its port.
        if (!answer.body.empty()) res.set_content(ReplaceAll(answer.body, "{base}", _http.Url()), answer.contentType);
    });
}

bool VastTestAdServer::Start(int port) { return _http.Start(port); }

// Changes the answer and its counter under one lock, so no request can meet the new answer with
// the old count.
void VastTestAdServer::Set(const std::string& path, Answer answer) {
    std::lock_guard lock(_mutex);
    _answers[path] = std::move(answer);
    // A new answer counts its requests afresh (failFirst, bodyFor).
    _served.erase(path);
}

// Returns a copy, which the test can read while handlers go on logging.
std::vector<std::string> VastTestAdServer::Hits() const {
    std::lock_guard lock(_mutex);
    return _hits;
}

std::vector<std::string> VastTestAdServer::Requests() const {
    std::lock_guard lock(_mutex);
    return _requests;
}

// Matches the logged text as a whole, so an error hit has to be given with its code, as in
// /t/a/err?c=302.
int VastTestAdServer::Count(const std::string& hit) const {
    std::lock_guard lock(_mutex);
    return static_cast<int>(std::count(_hits.begin(), _hits.end(), hit));
}

// Clears the logs but not the answers or their request counts, so a failFirst run that is under
// way continues.
void VastTestAdServer::ClearLog() {
    std::lock_guard lock(_mutex);
    _hits.clear();
    _requests.clear();
}

// Draws two coloured halves inside a white frame, so a test can tell a picture that is mirrored or
// cut off from a correct one. With an odd width the right half takes the extra column: for 5,
// columns 0 and 1 are left.
std::string MakeTestPng(int w, int h, const uint8_t left[3], const uint8_t right[3]) {
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            bool frame = x < 2 || y < 2 || x >= w - 2 || y >= h - 2;
            const uint8_t* c = x < w / 2 ? left : right;
            // Rows are packed without padding, three bytes to a pixel, which is why the writer
            // below gets w * 3 as its stride.
            for (int k = 0; k < 3; ++k) rgb[(static_cast<size_t>(y) * w + x) * 3 + k] = frame ? 255 : c[k];
        }
    }
    std::string out;
    // The PNG writer hands over its bytes through this callback, and the string travels as the
    // context pointer. Appending works however many pieces arrive.
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            static_cast<std::string*>(context)->append(static_cast<const char*>(data), size);
        },
        &out, w, h, 3, rgb.data(), w * 3);
    return out;
}

// Builds a complete ad whose tracking paths end in the event's name, such as /t/a/midpoint, so the
// hit log reads as a list of events. The media text goes inside Linear and the companion text
// after that creative, so the latter must be whole Creative elements or empty.
std::string InLineDocument(const std::string& name, const std::string& mediaFilesXml, const std::string& companionXml,
                           const std::string& duration, const std::string& skipoffset) {
    // Starts with a space because it follows "<Linear" directly. An empty offset leaves the
    // attribute out altogether, which differs from sending an empty one.
    std::string skip = skipoffset.empty() ? "" : " skipoffset=\"" + skipoffset + "\"";
    std::string t = "{base}/t/" + name;
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<VAST version="4.1"><Ad id=")" +
           name + R"("><InLine>
  <AdSystem>Mowfield test server</AdSystem><AdTitle>)" +
           name + R"(</AdTitle>
  <Impression><![CDATA[)" +
           t + R"(/imp?cb=[CACHEBUSTING]]]></Impression>
  <Error><![CDATA[)" +
           t + R"(/err?c=[ERRORCODE]]]></Error>
  <Pricing model="CPM" currency="EUR">3.5</Pricing>
  <Creatives><Creative><Linear)" +
           skip + R"(>
    <Duration>)" +
           duration + R"(</Duration>
    <TrackingEvents>
      <Tracking event="creativeView"><![CDATA[)" +
           t + R"(/creativeView]]></Tracking>
      <Tracking event="start"><![CDATA[)" +
           t + R"(/start]]></Tracking>
      <Tracking event="firstQuartile"><![CDATA[)" +
           t + R"(/firstQuartile]]></Tracking>
      <Tracking event="midpoint"><![CDATA[)" +
           t + R"(/midpoint]]></Tracking>
      <Tracking event="thirdQuartile"><![CDATA[)" +
           t + R"(/thirdQuartile]]></Tracking>
      <Tracking event="complete"><![CDATA[)" +
           t + R"(/complete]]></Tracking>
      <Tracking event="skip"><![CDATA[)" +
           t + R"(/skip]]></Tracking>
      <Tracking event="closeLinear"><![CDATA[)" +
           t + R"(/closeLinear]]></Tracking>
    </TrackingEvents>
    <VideoClicks>
      <ClickThrough><![CDATA[https://games.example/)" +
           name + R"(]]></ClickThrough>
      <ClickTracking><![CDATA[)" +
           t + R"(/click]]></ClickTracking>
    </VideoClicks>
    )" + mediaFilesXml +
           R"(
  </Linear></Creative>)" +
           companionXml + R"(</Creatives>
</InLine></Ad></VAST>)";
}

// The path follows {base} directly, so it has to begin with a slash, as in /m/a.mp4.
std::string VideoCreative(const std::string& mediaPath, const std::string& type, int w, int h) {
    return R"(<MediaFiles><MediaFile delivery="progressive" type=")" + type + R"(" width=")" + std::to_string(w) +
           R"(" height=")" + std::to_string(h) + R"("><![CDATA[{base})" + mediaPath + R"(]]></MediaFile></MediaFiles>)";
}

// An empty name leaves out the tracking block, for tests that do not follow the companion's view.
std::string ImageCreative(const std::string& imagePath, int w, int h, const std::string& name) {
    const std::string tracking = name.empty() ? ""
                                              : R"(<TrackingEvents><Tracking event="creativeView">{base}/t/)" + name +
                                                    "/companionView</Tracking></TrackingEvents>";
    return R"(<Creative><CompanionAds><Companion width=")" + std::to_string(w) + R"(" height=")" + std::to_string(h) +
           R"(">
      <StaticResource creativeType="image/png"><![CDATA[{base})" +
           imagePath + R"(]]></StaticResource>)" + tracking + R"(
    </Companion></CompanionAds></Creative>)";
}

// The hit names differ from those of the linear creative, so /t/a/nonLinearView cannot be mistaken
// for /t/a/creativeView when both creatives carry the same name.
std::string NonLinearCreative(const std::string& name, const std::string& imagePath, int w, int h) {
    const std::string t = "{base}/t/" + name;
    return R"(<Creative><NonLinearAds>
      <TrackingEvents>
        <Tracking event="creativeView"><![CDATA[)" +
           t + R"(/nonLinearView]]></Tracking>
        <Tracking event="close"><![CDATA[)" +
           t + R"(/nonLinearClose]]></Tracking>
      </TrackingEvents>
      <NonLinear width=")" +
           std::to_string(w) + R"(" height=")" + std::to_string(h) + R"(">
        <StaticResource creativeType="image/png"><![CDATA[{base})" +
           imagePath + R"(]]></StaticResource>
        <NonLinearClickThrough><![CDATA[https://games.example/)" +
           name + R"(/card]]></NonLinearClickThrough>
        <NonLinearClickTracking><![CDATA[)" +
           t + R"(/nonLinearClick]]></NonLinearClickTracking>
      </NonLinear>
    </NonLinearAds></Creative>)";
}

// A linear slot whose only file the game cannot play, so the companion picture is what it shows.
const char* const UNPLAYABLE_MEDIA =
    R"(<MediaFiles><MediaFile delivery="progressive" type="video/x-flv" width="640" height="360">{base}/m/none.flv</MediaFile></MediaFiles>)";

// The next URL may itself start with {base}, since the whole body is filled in when it is served.
// The attributes go into the Wrapper tag as written; an empty string leaves just a space there.
std::string WrapperDocument(const std::string& name, const std::string& nextUrl, const std::string& attributes) {
    std::string t = "{base}/t/" + name;
    return R"(<VAST version="3.0"><Ad id=")" + name + R"("><Wrapper )" + attributes + R"(>
  <AdSystem>Mowfield test wrapper</AdSystem>
  <Impression><![CDATA[)" +
           t + R"(/imp]]></Impression>
  <Error><![CDATA[)" +
           t + R"(/err?c=[ERRORCODE]]]></Error>
  <VASTAdTagURI><![CDATA[)" +
           nextUrl + R"(]]></VASTAdTagURI>
  <Creatives><Creative><Linear><TrackingEvents>
    <Tracking event="start"><![CDATA[)" +
           t + R"(/start]]></Tracking>
    <Tracking event="complete"><![CDATA[)" +
           t + R"(/complete]]></Tracking>
  </TrackingEvents></Linear></Creative></Creatives>
</Wrapper></Ad></VAST>)";
}

}  // namespace mf::test
