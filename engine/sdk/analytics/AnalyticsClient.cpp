#include "engine/sdk/analytics/AnalyticsClient.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <random>

#include "engine/core/AllocationCounter.h"
#include "engine/core/Log.h"
#include "engine/net/HttpClient.h"

#ifndef MOWFIELD_VERSION
#define MOWFIELD_VERSION "0.0.0"
#endif

namespace mf {
namespace {

using Clock = std::chrono::steady_clock;
using Json = nlohmann::ordered_json;

// The batch around the events: {"batch":[ ... ],"sentAt":"2026-12-23T12:00:00.000Z"}.
constexpr size_t ENVELOPE_BYTES = 64;
// A collector's answer is a few bytes of JSON; anything longer is not worth keeping.
constexpr size_t MAX_ANSWER_BYTES = 64 * 1024;

// Appends `text` as a JSON string: quotes, backslashes and control characters escaped, and bytes that are
// not UTF-8 replaced by U+FFFD, so a collector never sees a malformed body because of a parameter.
void AppendJsonString(std::string& out, std::string_view text) {
    static constexpr char HEX[] = "0123456789abcdef";
    out += '"';
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (c == '"' || c == '\\') {
                out += '\\';
                out += static_cast<char>(c);
            } else if (c < 0x20) {
                out += "\\u00";
                out += HEX[c >> 4];
                out += HEX[c & 15];
            } else {
                out += static_cast<char>(c);
            }
            ++i;
            continue;
        }
        // The length of a well-formed sequence starting here, or 0.
        size_t n = 0;
        // The smallest code point a sequence of this length may carry; anything below it is an
        // overlong spelling. Two-byte sequences need no limit because the lead bytes 0xc0 and 0xc1
        // are already left out.
        unsigned lowest = 0;
        if (c >= 0xc2 && c <= 0xdf) {
            n = 2;
        } else if (c >= 0xe0 && c <= 0xef) {
            n = 3;
            lowest = 0x800;
        } else if (c >= 0xf0 && c <= 0xf4) {
            n = 4;
            lowest = 0x10000;
        }
        // The lead byte gives its low bits and each following byte six more: e2 82 ac goes 0x2,
        // 0x82, 0x20ac. When n is 0 the value means nothing, and ok is already false.
        unsigned code = n == 2 ? c & 0x1f : n == 3 ? c & 0x0f : c & 0x07;
        bool ok = n != 0 && i + n <= text.size();
        for (size_t k = 1; ok && k < n; ++k) {
            const auto d = static_cast<unsigned char>(text[i + k]);
            ok = (d & 0xc0) == 0x80;
            code = (code << 6) | (d & 0x3f);
        }
        // Surrogates are ruled out as well, since UTF-8 may not encode them.
        ok = ok && code >= lowest && code <= 0x10ffff && !(code >= 0xd800 && code <= 0xdfff);
        if (ok) {
            out.append(text.substr(i, n));
            i += n;
        } else {
            out += "\xef\xbf\xbd";
            // Only one byte is skipped, so reading picks up again at the next possible lead byte;
            // a cut-off sequence gives one U+FFFD for each of its bytes.
            ++i;
        }
    }
    out += '"';
}

void AppendJsonValue(std::string& out, const AnalyticsValue& value) {
    if (const int* v = std::get_if<int>(&value)) {
        out += std::to_string(*v);
    } else if (const float* f = std::get_if<float>(&value)) {
        if (!std::isfinite(*f)) {
            out += "null";  // JSON has no NaN or infinity
        } else {
            // The shortest text that reads back as the same float (fmt: the browser's C++ library
            // has no floating-point to_chars).
            char text[32];
            const auto end = fmt::format_to_n(text, sizeof text, "{}", *f).out;
            std::string_view number(text, static_cast<size_t>(end - text));
            out += number;
            // Keep it a floating-point number for the collector: 2 would read as an integer.
            if (number.find_first_of(".e") == std::string_view::npos) out += ".0";
        }
    } else if (const bool* b = std::get_if<bool>(&value)) {
        out += *b ? "true" : "false";
    } else {
        AppendJsonString(out, std::get<std::string>(value));
    }
}

// The event's name and message id, for a warning about it.
std::string Describe(const std::string& payload) {
    // Parsing with exceptions off yields a discarded value for bad text, which the is_object test
    // catches.
    const Json j = Json::parse(payload, nullptr, false);
    if (!j.is_object()) return "an unreadable event";
    return "'" + j.value("event", std::string("?")) + "' (message id " + j.value("messageId", std::string("?")) + ")";
}

std::chrono::milliseconds Jittered(std::chrono::milliseconds delay) {
    // Half the delay is fixed, half random: clients knocked off by the same outage do not return in step.
    thread_local std::mt19937 random{std::random_device{}()};
    const auto half = delay.count() / 2;
    std::uniform_int_distribution<long long> extra(0, std::max<long long>(half, 0));
    // A delay of 1000 ms becomes 500 to 1000 ms, so the wait never exceeds the delay passed in.
    return std::chrono::milliseconds(delay.count() - half + extra(random));
}

}  // namespace

std::string IsoUtc(std::chrono::system_clock::time_point t) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
    // Division rounds toward zero, so times before 1970 need one second less: -1 ms gives second
    // -1 and 999 ms, not second 0 and a negative fraction.
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000 - (ms % 1000 < 0 ? 1 : 0));
    const int millis = static_cast<int>(((ms % 1000) + 1000) % 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[40];
    const size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    std::snprintf(text + n, sizeof text - n, ".%03dZ", millis);
    return text;
}

// A key under 16 characters shows only its length; a longer one also shows its first four
// characters.
std::string MaskedKey(std::string_view key) {
    if (key.empty()) return "(none)";
    const size_t shown = key.size() >= 16 ? 4 : 0;
    return std::string(key.substr(0, shown)) + "…(" + std::to_string(key.size()) + " chars)";
}

std::string UrlForLog(std::string_view url) {
    std::string out(url);
    const size_t scheme = out.find("://");
    const size_t hostStart = scheme == std::string::npos ? 0 : scheme + 3;
    const size_t hostEnd = out.find_first_of("/?#", hostStart);
    // Looking back from the end of the host finds the last '@' before the path, so a password
    // containing '@' goes completely while one in the path stays: user:pw@host/a@b?x=1 becomes
    // host/a@b.
    const size_t at = out.rfind('@', hostEnd == std::string::npos ? out.size() : hostEnd);
    if (at != std::string::npos && at >= hostStart) out.erase(hostStart, at + 1 - hostStart);
    const size_t query = out.find_first_of("?#");
    if (query != std::string::npos) out.erase(query);
    return out;
}

AnalyticsClient::AnalyticsClient(AnalyticsConfig config)
    : _config(std::move(config)), _queue(_config.QueuePath, _config.MaxQueuedEvents), _consent(_config.Consent) {
    if (_config.AppVersion.empty()) _config.AppVersion = MOWFIELD_VERSION;
    if (_config.LibraryVersion.empty()) _config.LibraryVersion = MOWFIELD_VERSION;
    _config.MaxBatchEvents = std::max<size_t>(_config.MaxBatchEvents, 1);
    if (_consent == AnalyticsConsent::Refused) _queue.Clear();

    if (!_config.Endpoint.empty()) {
        std::string why;
        if (!IsHttpUrl(_config.Endpoint, &why)) {
            Log().warn("Analytics endpoint {} is not usable ({}); events are kept but not sent",
                       UrlForLog(_config.Endpoint), why);
        } else {
            _batchUrl = AppendUrlPath(_config.Endpoint, "/v1/batch");
        }
    }
    if (_batchUrl.empty() || !_queue.Available()) return;
    StartNetworking();
    _nextRound = Clock::now() + _config.SendInterval;
    _sending = true;
#ifndef __EMSCRIPTEN__
    if (!_config.PolledSending) _thread = std::thread([this] { Run(); });
#endif
}

AnalyticsClient::~AnalyticsClient() { Shutdown(); }

// Refusal also empties the queue; any other value leaves stored events where they are, and Run
// sends them only while consent is Given. Once LockConsent has run, calls have no effect.
void AnalyticsClient::SetConsent(AnalyticsConsent consent) {
    if (_consentLocked) return;
    if (consent == AnalyticsConsent::Refused) _queue.Clear();
    {
        std::lock_guard lock(_mutex);  // so a waiting sender cannot miss the change
        _consent = consent;
    }
    _wake.notify_all();
}

void AnalyticsClient::LockConsent(AnalyticsConsent consent) {
    // Lifted for a moment so that SetConsent acts; this also lets a second LockConsent replace the
    // first choice.
    _consentLocked = false;
    SetConsent(consent);
    _consentLocked = true;
}

AnalyticsStats AnalyticsClient::Stats() const {
    std::lock_guard lock(_mutex);
    AnalyticsStats s = _stats;
    // The queue counts its own drops, so this figure is fetched from it and _stats does not keep
    // it up to date.
    s.DroppedByCap = _queue.DroppedByCap();
    return s;
}

// Every way out before the event is stored counts as Refused: no consent, no name, too many bytes,
// or a queue that will not take it. Missing consent is the one case without a warning, as it would
// repeat with each event.
void AnalyticsClient::Report(std::string_view event, const AnalyticsParameters& parameters) {
    auto refuse = [this] {
        std::lock_guard lock(_mutex);
        ++_stats.Refused;
    };
    if (_consent != AnalyticsConsent::Given) return refuse();
    if (event.empty()) {
        Log().warn("Analytics: an event without a name was not reported");
        return refuse();
    }
    // Written by hand in the order collectors document it; this runs on the game's thread.
    std::string payload;
    payload.reserve(384);
    payload += "{\"type\":\"track\",\"event\":";
    AppendJsonString(payload, event);
    payload += ",\"properties\":{";
    bool first = true;
    for (const auto& [key, value] : parameters) {
        if (!first) payload += ',';
        first = false;
        AppendJsonString(payload, key);
        payload += ':';
        AppendJsonValue(payload, value);
    }
    payload += "},\"anonymousId\":";
    AppendJsonString(payload, _queue.InstallId());
    // The id and the time are fixed here and stored with the event, so a retry sends the same
    // messageId and the moment of the event, while sentAt in the batch tells when it left. Both
    // are plain ASCII and need no escaping.
    payload += ",\"messageId\":\"" + NewUuid() + "\",\"timestamp\":\"" + IsoUtc(std::chrono::system_clock::now());
    payload += "\",\"context\":{\"app\":{\"name\":";
    AppendJsonString(payload, _config.AppName);
    payload += ",\"version\":";
    AppendJsonString(payload, _config.AppVersion);
    payload += "},\"library\":{\"name\":";
    AppendJsonString(payload, _config.LibraryName);
    payload += ",\"version\":";
    AppendJsonString(payload, _config.LibraryVersion);
    payload += "}}}";
    // Measured on the finished text, so escaping and the context block count toward the limit.
    if (payload.size() > _config.MaxEventBytes) {
        Log().warn("Analytics: event '{}' is {} bytes, over the limit of {}; it was not reported", event,
                   payload.size(), _config.MaxEventBytes);
        return refuse();
    }
    // Compared after the append to learn whether older events had to make room.
    const uint64_t droppedBefore = _queue.DroppedByCap();
    std::string error;
    if (!_queue.Append(payload, error)) {
        Log().warn("Analytics: event '{}' could not be queued: {}", event, error);
        return refuse();
    }
    {
        std::lock_guard lock(_mutex);
        ++_stats.Reported;
        if (_queue.DroppedByCap() != droppedBefore && !_warnedCap) {
            _warnedCap = true;
            Log().warn("Analytics: the queue holds its limit of {} events; the oldest are being dropped",
                       _config.MaxQueuedEvents);
        }
    }
    _wake.notify_all();  // the periodic send starts counting once something waits
}

// Skips the wait for the next periodic round but not a back-off in progress, and the request
// lapses if nothing is waiting to be sent.
void AnalyticsClient::SendNow() {
    {
        std::lock_guard lock(_mutex);
        _sendAsked = true;
    }
    _wake.notify_all();
}

void AnalyticsClient::Shutdown() {
    {
        std::lock_guard lock(_mutex);
        if (_stopping) return;
        _stopping = true;
        _quitDeadline = Clock::now() + _config.QuitBudget;
    }
    _wake.notify_all();
    if (_config.PolledSending) {
        // Nothing runs after the last frame, and the page's thread cannot wait for an answer (it would
        // never arrive while the game waits): a batch under way is abandoned, and what waits goes at the
        // next start.
        _exchange.reset();
    } else {
        if (!_thread.joinable()) return;
        {
            std::unique_lock lock(_mutex);
            _wake.wait_until(lock, _quitDeadline, [this] { return _stopped; });
        }
        _cancel = true;  // a request still under way is abandoned; its events stay queued
        _thread.join();
    }
    const size_t left = _queue.Count();
    if (_sending && left > 0 && _consent == AnalyticsConsent::Given)
        Log().info("Analytics: {} events stay queued for the next start", left);
}

Clock::time_point AnalyticsClient::NextSend(Clock::time_point now) {
    const bool waiting = _consent == AnalyticsConsent::Given && _queue.Count() > 0;
    if (!waiting) {
        _sendAsked = false;
        _wasWaiting = false;
        return Clock::time_point::max();
    }
    // Events arrived: the periodic send counts from now unless a request was made.
    if (!_wasWaiting && !_sendAsked) _nextRound = std::max(_nextRound, now + _config.SendInterval);
    _wasWaiting = true;
    return _sendAsked ? _retryAt : std::max(_nextRound, _retryAt);
}

void AnalyticsClient::EndPass(Pass pass) {
    _nextRound = Clock::now() + _config.SendInterval;
    if (pass == Pass::Failed) {
        _retryDelay =
            _retryDelay.count() == 0 ? _config.FirstRetryDelay : std::min(_retryDelay * 2, _config.MaxRetryDelay);
        _retryAt = Clock::now() + std::min(std::max(Jittered(_retryDelay), _askedDelay), _config.MaxRetryDelay);
        _nextRound = _retryAt;  // the retry comes when the back-off ends, not a round later
    } else if (pass == Pass::Sent) {
        _retryDelay = std::chrono::milliseconds(0);
        _retryAt = {};
    }
}

// The sending thread: the desktop's (the browser build has neither threads nor requests that wait).
#ifndef __EMSCRIPTEN__
void AnalyticsClient::Run() {
    ExcludeThisThreadFromAllocationCount();  // sending is not the frame's business
    std::unique_lock lock(_mutex);
    while (!_stopping) {
        const auto now = Clock::now();
        const auto due = NextSend(now);
        if (due == Clock::time_point::max()) {
            _wake.wait(lock, [this] {
                return _stopping || _sendAsked || (_consent == AnalyticsConsent::Given && _queue.Count() > 0);
            });
            continue;
        }
        if (due > now) {
            _wake.wait_until(lock, due);
            continue;
        }
        _sendAsked = false;
        lock.unlock();
        const Pass pass = SendWaiting(Clock::time_point::max(), false);
        lock.lock();
        EndPass(pass);
    }
    // Quitting: one more pass within the budget, whatever the back-off says; the rest stays queued.
    const auto deadline = _quitDeadline;
    lock.unlock();
    if (!_cancel && _consent == AnalyticsConsent::Given && _queue.Count() > 0) SendWaiting(deadline, true);
    lock.lock();
    _stopped = true;
    lock.unlock();
    _wake.notify_all();
}

AnalyticsClient::Pass AnalyticsClient::SendWaiting(Clock::time_point deadline, bool quitting) {
    _limit = _config.MaxBatchEvents;
    for (;;) {
        Pass pass = NextBatch(deadline);
        if (pass != Pass::Going) return pass;
        pass = TakeAnswer(PerformHttpRequest(_batch.Request), quitting);
        if (pass != Pass::Going) return pass;
    }
}
#endif

void AnalyticsClient::Poll() {
    if (!_sending || !_config.PolledSending) return;
    if (_exchange) {
        if (!_exchange->Poll()) return;
        Pass pass = TakeAnswer(_exchange->Response(), false);
        _exchange.reset();
        if (pass == Pass::Going) pass = BeginBatch();
        if (pass != Pass::Going) {
            std::lock_guard lock(_mutex);
            EndPass(pass);
        }
        return;
    }
    {
        std::lock_guard lock(_mutex);
        const auto now = Clock::now();
        if (_stopping || NextSend(now) > now) return;
        _sendAsked = false;
    }
    _limit = _config.MaxBatchEvents;
    const Pass pass = BeginBatch();
    if (pass != Pass::Going) {
        std::lock_guard lock(_mutex);
        EndPass(pass);
    }
}

AnalyticsClient::Pass AnalyticsClient::BeginBatch() {
    const Pass pass = NextBatch(Clock::time_point::max());
    if (pass == Pass::Going) _exchange = std::make_unique<HttpExchange>(std::move(_batch.Request));
    return pass;
}

std::string AnalyticsClient::BatchBody(const std::vector<QueuedEvent>& events) const {
    // The fixed text and the timestamp come to 48 bytes, within the 64 allowed, and each event
    // gets one more for its comma, so the string does not grow while it is filled.
    size_t size = ENVELOPE_BYTES;
    for (const QueuedEvent& e : events) size += e.Payload.size() + 1;
    std::string body;
    body.reserve(size);
    body += "{\"batch\":[";
    for (size_t i = 0; i < events.size(); ++i) {
        if (i) body += ',';
        body += events[i].Payload;  // stored as the JSON text it will be sent as
    }
    body += "],\"sentAt\":\"" + IsoUtc(std::chrono::system_clock::now()) + "\"}";
    return body;
}

AnalyticsClient::Pass AnalyticsClient::NextBatch(Clock::time_point deadline) {
    if (_cancel) return Pass::Stopped;
    if (_consent != AnalyticsConsent::Given) return Pass::Sent;
    // The body adds the envelope and a comma between events to the events themselves.
    _batch.Events = _queue.Oldest(_limit, _config.MaxBatchBytes - ENVELOPE_BYTES - _limit);
    if (_batch.Events.empty()) return Pass::Sent;

    HttpRequest& q = _batch.Request;
    q = HttpRequest{};
    q.Method = HttpMethod::Post;
    q.Url = _batchUrl;
    q.Headers = {{"Content-Type", "application/json"}};
    q.Body = BatchBody(_batch.Events);
    if (!_config.WriteKey.empty()) q.BasicAuth = HttpBasicAuth{_config.WriteKey, ""};
    q.ConnectTimeout = _config.ConnectTimeout;
    q.TotalTimeout = _config.RequestTimeout;
    if (deadline != Clock::time_point::max()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return Pass::Stopped;
        q.TotalTimeout = std::min(q.TotalTimeout, left);
        q.ConnectTimeout = std::min(q.ConnectTimeout, left);
    }
    q.MaxBodyBytes = MAX_ANSWER_BYTES;
    q.CutBodyAtCap = true;  // a 2xx means delivered, however long the collector goes on about it
    q.Cancel = &_cancel;
    return Pass::Going;
}

AnalyticsClient::Pass AnalyticsClient::TakeAnswer(const HttpResponse& r, bool quitting) {
    const std::vector<QueuedEvent>& events = _batch.Events;
    if (r.Failure == HttpFailure::Cancelled) return Pass::Stopped;
    const int64_t first = events.front().Seq;
    const int64_t last = events.back().Seq;
    bool hadFailures = false;
    {
        std::lock_guard lock(_mutex);
        ++_stats.Requests;
        hadFailures = _retryDelay.count() != 0;
    }
    if (r.Succeeded()) {
        // Counted before the rows go, so whoever sees the queue empty sees them delivered.
        {
            std::lock_guard lock(_mutex);
            _stats.Delivered += events.size();
        }
        _queue.Remove(first, last);
        std::lock_guard lock(_mutex);
        if (hadFailures && !quitting) {
            Log().info("Analytics: the collector at {} accepts events again", UrlForLog(_batchUrl));
            _retryDelay = std::chrono::milliseconds(0);
        }
        return Pass::Going;
    }
    if (r.Answered() && (r.Status == 400 || r.Status == 413)) {
        if (events.size() == 1) {
            Log().warn("Analytics: the collector refused event {} (HTTP {}); that event was dropped",
                       Describe(events.front().Payload), r.Status);
            _queue.Remove(first, last);
            std::lock_guard lock(_mutex);
            ++_stats.DroppedRejected;
            _limit = _config.MaxBatchEvents;
        } else {
            _limit = (events.size() + 1) / 2;  // halve until the refused event stands alone
        }
        return Pass::Going;
    }
    const std::optional<std::chrono::seconds> asked = RetryAfter(r, std::chrono::system_clock::now());
    std::lock_guard lock(_mutex);
    ++_stats.FailedRequests;
    _askedDelay = asked ? std::chrono::duration_cast<std::chrono::milliseconds>(*asked) : std::chrono::milliseconds(0);
    if (!hadFailures && !quitting) {
        if (!r.Location.empty()) {
            // A collector that moved for good is a setting to fix, not something to follow with a POST.
            Log().warn(
                "Analytics: the collector at {} answered HTTP {}: it has moved to {}; set the analytics "
                "URL to that. {} events are kept",
                UrlForLog(_batchUrl), r.Status, UrlForLog(r.Location), _queue.Count());
        } else {
            const std::string why = r.Answered() ? "HTTP " + std::to_string(r.Status)
                                                 : std::string(HttpFailureName(r.Failure)) + ": " + r.Error;
            Log().warn("Analytics: sending to {} failed ({}); {} events wait and will be retried", UrlForLog(_batchUrl),
                       why, _queue.Count());
        }
    }
    return Pass::Failed;
}

}  // namespace mf
