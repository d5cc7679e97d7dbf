/*
 * Turns the text of a VAST document into a VastDocument in one pass over a pugixml tree.
 * ParseVastDocument checks size, XML, root name and version in that order and returns at the first
 * failure with an error code and message. It then hands each ad's InLine or Wrapper element to
 * ReadAd, which passes linear and image creatives on to ReadLinear and ReadImage. Past those
 * checks nothing is fatal: a malformed value falls back to a default and an unusable entry is left
 * out. The helpers lean on pugixml giving empty text and empty ranges for absent nodes, so few
 * presence checks are needed.
 */
#include "engine/sdk/vast/VastParser.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <pugixml.hpp>

namespace mf {

namespace {

// Returns a view into the caller's buffer, so the result must not outlive that text. The casts to
// unsigned char matter because std::isspace is undefined for negative char values, which UTF-8
// bytes can be.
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

// Absent, negative, overflowing and partly numeric values all give 0, which the size and sequence
// code takes as "not given". The whole text has to be consumed: "640" gives 640, but "640px" stops
// at the "p" and gives 0.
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

// Returns the index into VastAd::Tracking, or -1 for an event the game does not fire. The
// comparison is case-sensitive.
int EventIndex(std::string_view name) {
    // VAST 2.0 calls the close of a linear ad "close"; later versions "closeLinear".
    if (name == "close") return static_cast<int>(VastEvent::CloseLinear);
    // The loop must stay inside VAST_EVENT_COUNT: outside it VastEventName returns nullptr, which
    // cannot be compared with a string_view.
    for (int i = 0; i < VAST_EVENT_COUNT; ++i) {
        if (name == VastEventName(static_cast<VastEvent>(i))) return i;
    }
    return -1;
}

bool IsImageType(const std::string& type) { return type == "image/png" || type == "image/jpeg" || type == "image/jpg"; }

// Adds at most one image per NonLinear or Companion: the first StaticResource with a supported
// type and a URL. Size and click data belong to the enclosing element, so they are read from
// `node` and not from the resource.
void ReadImage(pugi::xml_node node, const char* clickThroughName, const char* clickTrackingName,
               std::vector<VastImage>& images) {
    for (pugi::xml_node res : node.children("StaticResource")) {
        VastImage image;
        image.Type = Lower(Trim(res.attribute("creativeType").value()));
        // Folds the two spellings of JPEG into one, so later code has only "image/png" and
        // "image/jpeg" to deal with.
        if (image.Type == "image/jpg") image.Type = "image/jpeg";
        image.Url = TextOf(res);
        if (!IsImageType(image.Type) || image.Url.empty()) continue;
        image.Width = IntAttribute(node, "width");
        image.Height = IntAttribute(node, "height");
        image.ClickThrough = TextOf(node.child(clickThroughName));
        for (pugi::xml_node t : node.children(clickTrackingName)) AddUrl(image.ClickTracking, t);
        images.push_back(std::move(image));
        return;
    }
}

void ReadLinear(pugi::xml_node linear, VastAd& ad) {
    ad.HasLinear = true;
    // The duration has to be read before the skip offset, since a percentage is worked out from
    // it. A missing or malformed Duration leaves ad.Duration at 0, and a percentage offset then
    // comes out as -1.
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
        file.Streaming = Lower(Trim(m.attribute("delivery").value())) == "streaming";
        if (!file.Url.empty()) ad.MediaFiles.push_back(std::move(file));
    }
    for (pugi::xml_node t : linear.child("TrackingEvents").children("Tracking")) {
        int index = EventIndex(Trim(t.attribute("event").value()));
        // Unknown events give -1 and must be dropped here, because the index goes straight into
        // the fixed-size Tracking array.
        if (index >= 0) AddUrl(ad.Tracking[index], t);
    }
    pugi::xml_node clicks = linear.child("VideoClicks");
    if (clicks) {
        std::string through = TextOf(clicks.child("ClickThrough"));
        if (!through.empty()) ad.ClickThrough = through;
        for (pugi::xml_node t : clicks.children("ClickTracking")) AddUrl(ad.ClickTracking, t);
    }
}

void ReadAd(pugi::xml_node adNode, pugi::xml_node body, VastAd& ad) {
    ad.Id = adNode.attribute("id").value();
    ad.Sequence = IntAttribute(adNode, "sequence");
    // The caller picked `body` as either InLine or Wrapper, so its name alone tells the two kinds
    // apart.
    ad.IsWrapper = std::strcmp(body.name(), "Wrapper") == 0;
    if (ad.IsWrapper) ad.AdTagUri = TextOf(body.child("VASTAdTagURI"));
    for (pugi::xml_node n : body.children("Impression")) AddUrl(ad.Impressions, n);
    for (pugi::xml_node n : body.children("Error")) AddUrl(ad.Errors, n);
    pugi::xml_node pricing = body.child("Pricing");
    if (pricing) {
        std::string_view text = Trim(pricing.text().get());
        double value = 0;
        auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        std::string currency(Trim(pricing.attribute("currency").value()));
        // The price is taken as a whole or not at all, so an amount never appears without its
        // currency. "2.50" with currency "usd" becomes 2.5 and "USD"; "2.50 USD" as the text fails
        // because the number does not reach the end.
        if (ec == std::errc() && ptr == text.data() + text.size() && value >= 0 && currency.size() == 3) {
            ad.Pricing.Value = value;
            for (char& c : currency) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            ad.Pricing.Currency = currency;
            ad.Pricing.Model = Trim(pricing.attribute("model").value());
        }
    }
    for (pugi::xml_node creative : body.child("Creatives").children("Creative")) {
        // An ad has one linear creative; a second one would only contradict the first.
        pugi::xml_node linear = creative.child("Linear");
        // HasLinear is set as soon as ReadLinear starts, so the first Linear wins even if it holds
        // no usable media file. Images, in contrast, are gathered from all creatives.
        if (linear && !ad.HasLinear) ReadLinear(linear, ad);
        for (pugi::xml_node n : creative.child("NonLinearAds").children("NonLinear")) {
            ReadImage(n, "NonLinearClickThrough", "NonLinearClickTracking", ad.Images);
        }
        for (pugi::xml_node c : creative.child("CompanionAds").children("Companion")) {
            ReadImage(c, "CompanionClickThrough", "CompanionClickTracking", ad.Images);
        }
    }
}

}  // namespace

// NAMES has to follow the order of VastEvent, as the enum value is the index. EventIndex uses the
// same table in the other direction, so a new event needs its enum value, its name and a higher
// VAST_EVENT_COUNT together.
const char* VastEventName(VastEvent event) {
    static constexpr const char* NAMES[VAST_EVENT_COUNT] = {
        "start", "firstQuartile", "midpoint", "thirdQuartile", "complete", "skip", "closeLinear", "mute", "unmute",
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
        // The digit check comes before from_chars because from_chars would accept a minus sign.
        if (p == end || !std::isdigit(static_cast<unsigned char>(*p))) return -1;
        auto [next, ec] = std::from_chars(p, end, parts[i]);
        if (ec != std::errc() || next == p || parts[i] < 0) return -1;
        p = next;
        if (i < 2) {
            if (p == end || *p != ':') return -1;
            ++p;
        }
    }
    // Only minutes and seconds have an upper limit; the number of digits in a field is not
    // checked, so "0:1:30" is read as 90 seconds.
    if (parts[1] > 59 || parts[2] > 59) return -1;
    double seconds = parts[0] * 3600.0 + parts[1] * 60.0 + parts[2];
    if (p != end) {
        if (*p != '.') return -1;
        ++p;
        // Each fraction digit counts a tenth of the one before, with no limit on their number:
        // "00:01:30.25" is 90 + 2 * 0.1 + 5 * 0.01 = 90.25. A dot with nothing after it is
        // refused.
        double scale = 0.1;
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
        auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), percent);
        // A percentage means nothing without a duration, so that case counts as malformed too.
        // "25%" of a 30 second ad gives 7.5.
        if (ec != std::errc() || ptr != text.data() + text.size() || percent < 0 || percent > 100 || duration <= 0) {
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
    // load_buffer parses a copy of its own, so `xml` is left unchanged.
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
    // Only the major version counts, and a dot must follow it if anything does: "3" and "4.2"
    // pass, "30" does not.
    if ((major != '2' && major != '3' && major != '4') || (out.Version.size() > 1 && out.Version[1] != '.')) {
        result.Error = VastError::Version;
        result.Message = "unsupported VAST version \"" + out.Version + "\"";
        return result;
    }
    for (pugi::xml_node n : root.children("Error")) AddUrl(out.Errors, n);
    for (pugi::xml_node adNode : root.children("Ad")) {
        pugi::xml_node body = adNode.child("InLine");
        if (!body) body = adNode.child("Wrapper");
        // An Ad with neither child is skipped without an error, so a document can parse well and
        // still end up with no ads. Callers have to check for that.
        if (!body) continue;
        VastAd ad;
        ReadAd(adNode, body, ad);
        out.Ads.push_back(std::move(ad));
    }
    return result;
}

}  // namespace mf
