/*
 * Turns VAST XML into the game's model, passing over small faults but refusing a document for its
 * size, XML, root element or version. ParseVastDocument checks these in turn, then hands each Ad
 * that has an InLine or Wrapper body to ReadAd, which sends its creatives on to ReadLinear and
 * ReadImage; both collect pings through ReadTracking. A value that cannot be read becomes 0, -1 or
 * a fallback, or is left out, so callers test for these and not for an error.
 */
#include "engine/sdk/vast/VastParser.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <pugixml.hpp>

namespace mf {

namespace {

// More progress events than this in one ad are not tracking, they are a flood.
constexpr size_t MAX_PROGRESS_PINGS = 100;

// The result is a view into the caller's text, so it must not outlive that text. The casts to
// unsigned char are needed because isspace does not accept negative characters.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The text of an element, CDATA or not, without the white space around it.
std::string TextOf(pugi::xml_node node) { return std::string(Trim(node.text().get())); }

// The whole of `text` as a decimal number ("12", "0.5", "-3"; no sign "+", no hexadecimal, no
// infinity). std::from_chars has no floating point in the browser build's C++ library.
bool ParseDecimal(std::string_view text, double& value) {
    // strtod needs a terminated string, which a string_view does not promise, hence the copy and
    // its size limit.
    constexpr size_t LONGEST = 64;
    if (text.empty() || text.size() > LONGEST) return false;
    // strtod would skip leading white space and accept a plus sign, so the first character is
    // checked here.
    if (!std::isdigit(static_cast<unsigned char>(text[0])) && text[0] != '-' && text[0] != '.') return false;
    if (text.find_first_of("xXiInN") != std::string_view::npos) return false;
    char digits[LONGEST + 1];
    std::memcpy(digits, text.data(), text.size());
    digits[text.size()] = '\0';
    char* end = nullptr;
    errno = 0;
    value = std::strtod(digits, &end);
    // Both tests count: "12abc" stops before the end, while a number that overflows is read to the
    // end but sets errno, which is why errno was cleared above.
    return end == digits + text.size() && errno == 0;
}

// Zero stands for an attribute that is absent, malformed, negative or too large for an int, so a
// caller cannot tell these from a real 0. The number must fill the whole text: "640" gives 640,
// "640px" gives 0.
int IntAttribute(pugi::xml_node node, const char* name) {
    std::string_view v = Trim(node.attribute(name).value());
    int out = 0;
    auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
    if (ec != std::errc() || ptr != v.data() + v.size() || out < 0) return 0;
    return out;
}

void AddUrl(std::vector<std::string>& list, pugi::xml_node node) {
    std::string url = TextOf(node);
    if (!url.empty()) list.push_back(std::move(url));
}

int EventIndex(std::string_view name) {
    // VAST 2.0 calls the close of a linear ad "close", later versions "closeLinear"; a NonLinear's close
    // is "close" in every version.
    if (name == "close") return static_cast<int>(VastEvent::CloseLinear);
    // The names come from VastEventName, so both directions share one table. A name that is not in
    // it, case included, gives -1, and ReadTracking drops the event.
    for (int i = 0; i < VAST_EVENT_COUNT; ++i) {
        if (name == VastEventName(static_cast<VastEvent>(i))) return i;
    }
    return -1;
}

bool IsImageType(const std::string& type) { return type == "image/png" || type == "image/jpeg" || type == "image/jpg"; }

// An xs:boolean attribute; `fallback` when absent or not a boolean.
bool BoolAttribute(pugi::xml_node node, const char* name, bool fallback) {
    const std::string v = Lower(Trim(node.attribute(name).value()));
    if (v == "true" || v == "1") return true;
    if (v == "false" || v == "0") return false;
    return fallback;
}

// The <Tracking> children of a <TrackingEvents>: named events into `tracking`, progress events (which
// only linear creatives have) into `progress` when given.
void ReadTracking(pugi::xml_node events, VastTracking& tracking, std::vector<VastProgressPing>* progress) {
    for (pugi::xml_node t : events.children("Tracking")) {
        const std::string_view name = Trim(t.attribute("event").value());
        if (name == "progress") {
            std::string url = TextOf(t);
            std::string offset(Trim(t.attribute("offset").value()));
            // Images pass no progress list, so their progress events are dropped here. With a
            // list, an event needs both a URL and an offset. The cap is on the list, which a
            // wrapper's linears fill together.
            if (progress && progress->size() < MAX_PROGRESS_PINGS && !url.empty() && !offset.empty())
                progress->push_back({std::move(offset), std::move(url)});
            continue;
        }
        int index = EventIndex(name);
        if (index >= 0) AddUrl(tracking[index], t);
    }
}

// A NonLinear's or Companion's still image. NonLinears share the TrackingEvents of their NonLinearAds;
// a Companion has its own.
void ReadImage(pugi::xml_node node, pugi::xml_node trackingEvents, const char* clickThroughName,
               const char* clickTrackingName, std::vector<VastImage>& images) {
    for (pugi::xml_node res : node.children("StaticResource")) {
        VastImage image;
        image.Type = Lower(Trim(res.attribute("creativeType").value()));
        if (image.Type == "image/jpg") image.Type = "image/jpeg";
        image.Url = TextOf(res);
        // An unusable resource does not end the search: the first PNG or JPEG with a URL is taken
        // and the ones after it are ignored. If there is none, no image is added.
        if (!IsImageType(image.Type) || image.Url.empty()) continue;
        image.Width = IntAttribute(node, "width");
        image.Height = IntAttribute(node, "height");
        image.ClickThrough = TextOf(node.child(clickThroughName));
        for (pugi::xml_node t : node.children(clickTrackingName)) AddUrl(image.ClickTracking, t);
        ReadTracking(trackingEvents, image.Tracking, nullptr);
        images.push_back(std::move(image));
        return;
    }
}

// A Linear creative. The first one of an ad is the one the game plays: its duration, skip offset, media
// and click-through. Every one adds its pings, since a wrapper may track through several.
void ReadLinear(pugi::xml_node linear, VastAd& ad) {
    const bool first = !ad.HasLinear;
    ad.HasLinear = true;
    if (first) {
        // The duration has to be settled before the skip offset, which may be a share of it: 25%
        // of 30 seconds is 7.5. Without a positive duration a percentage gives -1.
        float duration = ParseVastTime(TextOf(linear.child("Duration")));
        if (duration > 0) ad.Duration = duration;
        ad.SkipOffset = ParseVastOffset(linear.attribute("skipoffset").value(), ad.Duration);
        for (pugi::xml_node m : linear.child("MediaFiles").children("MediaFile")) {
            VastMediaFile file;
            file.Url = TextOf(m);
            file.Type = Lower(Trim(m.attribute("type").value()));
            file.Width = IntAttribute(m, "width");
            file.Height = IntAttribute(m, "height");
            file.Bitrate = IntAttribute(m, "bitrate");
            file.FileSize = static_cast<size_t>(IntAttribute(m, "fileSize"));
            file.Streaming = Lower(Trim(m.attribute("delivery").value())) == "streaming";
            if (!file.Url.empty()) ad.MediaFiles.push_back(std::move(file));
        }
    }
    ReadTracking(linear.child("TrackingEvents"), ad.Tracking, &ad.Progress);
    pugi::xml_node clicks = linear.child("VideoClicks");
    if (clicks) {
        std::string through = TextOf(clicks.child("ClickThrough"));
        // Later linears add click pings but do not replace the page the first one opens.
        if (first && !through.empty()) ad.ClickThrough = through;
        for (pugi::xml_node t : clicks.children("ClickTracking")) AddUrl(ad.ClickTracking, t);
    }
}

void ReadAd(pugi::xml_node adNode, pugi::xml_node body, bool vast2, VastAd& ad) {
    ad.Id = adNode.attribute("id").value();
    ad.Sequence = IntAttribute(adNode, "sequence");
    ad.IsWrapper = std::strcmp(body.name(), "Wrapper") == 0;
    if (ad.IsWrapper) {
        ad.AdTagUri = TextOf(body.child("VASTAdTagURI"));
        // When left out, this attribute counts as true in a version 2 document and false in a
        // later one; followAdditionalWrappers defaults to true in both.
        ad.AllowMultipleAds = BoolAttribute(body, "allowMultipleAds", vast2);
        ad.FollowAdditionalWrappers = BoolAttribute(body, "followAdditionalWrappers", true);
    }
    ad.AdServingId = TextOf(body.child("AdServingId"));
    for (pugi::xml_node n : body.children("Impression")) AddUrl(ad.Impressions, n);
    for (pugi::xml_node n : body.children("Error")) AddUrl(ad.Errors, n);
    pugi::xml_node pricing = body.child("Pricing");
    if (pricing) {
        std::string_view text = Trim(pricing.text().get());
        double value = 0;
        const bool number = ParseDecimal(text, value);
        std::string currency(Trim(pricing.attribute("currency").value()));
        // The price is taken whole or not at all, so that a value is not stored without its
        // currency. "usd" is stored as USD; a negative number or a currency that is not three
        // characters long leaves the defaults.
        if (number && value >= 0 && currency.size() == 3) {
            ad.Pricing.Value = value;
            for (char& c : currency) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            ad.Pricing.Currency = currency;
            ad.Pricing.Model = Trim(pricing.attribute("model").value());
        }
    }
    for (pugi::xml_node creative : body.child("Creatives").children("Creative")) {
        ++ad.CreativeCount;
        // The game plays an InLine's first linear creative; a wrapper's linears all carry tracking.
        pugi::xml_node linear = creative.child("Linear");
        // Skipping the whole element also leaves out its tracking and click URLs, so a linear that
        // is not played adds no pings.
        if (linear && (!ad.HasLinear || ad.IsWrapper)) ReadLinear(linear, ad);
        pugi::xml_node nonLinears = creative.child("NonLinearAds");
        for (pugi::xml_node n : nonLinears.children("NonLinear")) {
            ReadImage(n, nonLinears.child("TrackingEvents"), "NonLinearClickThrough", "NonLinearClickTracking",
                      ad.Images);
        }
        for (pugi::xml_node c : creative.child("CompanionAds").children("Companion")) {
            ReadImage(c, c.child("TrackingEvents"), "CompanionClickThrough", "CompanionClickTracking", ad.Images);
        }
    }
}

}  // namespace

const char* VastEventName(VastEvent event) {
    // Indexed by the enum's value, so a new VastEvent has to get its name at the matching place.
    // EventIndex compares against the entries in turn and needs them not to be null.
    static constexpr const char* NAMES[VAST_EVENT_COUNT] = {
        "creativeView", "start", "firstQuartile", "midpoint", "thirdQuartile",
        "complete",     "skip",  "closeLinear",   "mute",     "unmute",
    };
    int i = static_cast<int>(event);
    return i >= 0 && i < VAST_EVENT_COUNT ? NAMES[i] : nullptr;
}

float ParseVastTime(std::string_view text) {
    text = Trim(text);
    int parts[3] = {0, 0, 0};
    const char* p = text.data();
    const char* end = text.data() + text.size();
    for (int i = 0; i < 3; ++i) {
        // from_chars would accept a minus sign, so each part must start with a digit; "-1:00:00"
        // is refused here.
        if (p == end || !std::isdigit(static_cast<unsigned char>(*p))) return -1;
        auto [next, ec] = std::from_chars(p, end, parts[i]);
        if (ec != std::errc() || next == p || parts[i] < 0) return -1;
        p = next;
        if (i < 2) {
            if (p == end || *p != ':') return -1;
            ++p;
        }
    }
    // Hours have no such limit, minutes and seconds stop at 59: "00:75:00" is refused, while
    // "01:02:03" is 3600 + 120 + 3 = 3723.
    if (parts[1] > 59 || parts[2] > 59) return -1;
    double seconds = parts[0] * 3600.0 + parts[1] * 60.0 + parts[2];
    if (p != end) {
        if (*p != '.') return -1;
        ++p;
        double scale = 0.1;
        // A point needs at least one digit after it. The digits "25" then add 2 * 0.1 + 5 * 0.01 =
        // 0.25.
        if (p == end) return -1;
        for (; p != end; ++p) {
            if (!std::isdigit(static_cast<unsigned char>(*p))) return -1;
            seconds += (*p - '0') * scale;
            scale *= 0.1;
        }
    }
    return static_cast<float>(seconds);
}

float ParseVastOffset(std::string_view text, float duration) {
    text = Trim(text);
    if (text.empty()) return -1;
    if (text.back() == '%') {
        text.remove_suffix(1);
        double percent = 0;
        // Both ends are allowed: 0% is the start and 100% the full duration. Since 0 is a valid
        // offset, callers have to test for less than zero.
        if (!ParseDecimal(text, percent) || percent < 0 || percent > 100 || duration <= 0) {
            return -1;
        }
        return static_cast<float>(duration * percent / 100.0);
    }
    return ParseVastTime(text);
}

VastParseResult ParseVastDocument(std::string_view xml) {
    VastParseResult result;
    if (xml.size() > VAST_MAX_DOCUMENT_BYTES) {
        result.Error = VastError::XmlParse;
        result.Message = "document larger than 1 MB";
        return result;
    }
    // parse_default keeps CDATA (VAST puts its URLs in CDATA) and leaves DOCTYPE and custom entities
    // alone: nothing in the document is expanded.
    pugi::xml_document doc;
    pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size(), pugi::parse_default);
    if (!parsed) {
        result.Error = VastError::XmlParse;
        result.Message =
            std::string("XML error at offset ") + std::to_string(parsed.offset) + ": " + parsed.description();
        return result;
    }
    pugi::xml_node root = doc.document_element();
    if (std::strcmp(root.name(), "VAST") != 0) {
        result.Error = VastError::Schema;
        result.Message = std::string("root element is <") + root.name() + ">, not <VAST>";
        return result;
    }
    VastDocument& out = result.Document;
    out.Version = Trim(root.attribute("version").value());
    char major = out.Version.empty() ? '\0' : out.Version[0];
    // The major digit must stand alone or before a point: "3" and "4.2" pass, "41" and a missing
    // version do not.
    if ((major != '2' && major != '3' && major != '4') || (out.Version.size() > 1 && out.Version[1] != '.')) {
        result.Error = VastError::Version;
        result.Message = "unsupported VAST version \"" + out.Version + "\"";
        return result;
    }
    for (pugi::xml_node n : root.children("Error")) AddUrl(out.Errors, n);
    for (pugi::xml_node adNode : root.children("Ad")) {
        pugi::xml_node body = adNode.child("InLine");
        if (!body) body = adNode.child("Wrapper");
        // An Ad with neither body is dropped without an error, so a successful result can hold no
        // ads.
        if (!body) continue;
        VastAd ad;
        ReadAd(adNode, body, major == '2', ad);
        out.Ads.push_back(std::move(ad));
    }
    return result;
}

}  // namespace mf
