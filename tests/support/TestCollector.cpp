/*
 * Answers batch requests the way a test has scripted it and keeps what it accepted for the test to
 * read. A request is counted and timed first, then may be stalled, failed or redirected; only one
 * that passes all three is checked, and its events are stored last. Format faults are mostly noted
 * as problems rather than refused, so a batch can be accepted and still leave a problem behind.
 * Handlers run on the server's side while the test reads from its own thread, so lists and
 * scripted answers are guarded by one mutex and the plain counters are atomic.
 */
#include "tests/support/TestCollector.h"

#include <cctype>

namespace mf::test {
namespace {

// Gathers bytes in val and takes six bits at a time from the top; bits is the number of waiting
// bits minus six. "a:" is 0x61 0x3A, giving 24, 19 and a padded 40, so "YTo=".
std::string Base64(const std::string& in) {
    static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    int val = 0, bits = -6;
    for (unsigned char c : in) {
        val = (val << 8) + c;
        bits += 8;
        while (bits >= 0) {
            out.push_back(table[(val >> bits) & 0x3F]);
            bits -= 6;
        }
    }
    // Two or four bits may be left over; they are moved to the top of a last group of six and
    // filled with zeros. Empty input leaves bits at -6 and adds nothing.
    if (bits > -6) out.push_back(table[((val << 8) >> (bits + 8)) & 0x3F]);
    while (out.size() % 4) out.push_back('=');
    return out;
}

// "2026-12-23T12:00:00.000Z" (checked by hand: std::regex is slow under the sanitizers).
bool IsIsoUtc(const std::string& t) {
    // A 'd' stands for any digit and every other character for itself, so exactly three decimals
    // and a closing Z are required.
    static const std::string shape = "dddd-dd-ddTdd:dd:dd.dddZ";
    if (t.size() != shape.size()) return false;
    for (size_t i = 0; i < t.size(); ++i) {
        if (shape[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(t[i])) : t[i] != shape[i]) return false;
    }
    return true;
}

// Lower-case text form of a version 4, RFC 4122 variant UUID.
bool IsUuid4(const std::string& t) {
    if (t.size() != 36) return false;
    for (size_t i = 0; i < t.size(); ++i) {
        // Dashes split the 36 characters into groups of 8, 4, 4, 4 and 12.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? t[i] != '-'
                 : !std::isxdigit(static_cast<unsigned char>(t[i])) || std::isupper(static_cast<unsigned char>(t[i])))
            return false;
    }
    // Character 14 is the version digit. Character 19 holds the variant, whose top two bits are
    // 10, which leaves 8, 9, a or b.
    return t[14] == '4' && std::string("89ab").find(t[19]) != std::string::npos;
}

}  // namespace

TestCollector::TestCollector(std::string writeKey) : _writeKey(std::move(writeKey)) {
    _server.Routes().Post("(.*)/v1/batch",
                          [this](const httplib::Request& req, httplib::Response& res) { OnBatch(req, res); });
}

// The port changes only on success and is kept after Down(), so a test can pass Port() back in to
// return to the same address.
bool TestCollector::Up(int port) {
    if (!_server.Start(port)) return false;
    _port = _server.Port();
    return true;
}

// A new call replaces the earlier script instead of adding to it.
void TestCollector::FailNext(int count, int status, std::string retryAfter) {
    std::lock_guard lock(_mutex);
    _failCount = count;
    _failStatus = status;
    _retryAfter = std::move(retryAfter);
}

void TestCollector::RedirectNext(int count, int status, std::string location) {
    std::lock_guard lock(_mutex);
    _redirectCount = count;
    _redirectStatus = status;
    _redirectLocation = std::move(location);
}

std::vector<std::string> TestCollector::AcceptedTargets() const {
    std::lock_guard lock(_mutex);
    return _targets;
}

std::vector<std::chrono::steady_clock::time_point> TestCollector::RequestTimes() const {
    std::lock_guard lock(_mutex);
    return _times;
}

void TestCollector::RefuseEvent(std::string name) {
    std::lock_guard lock(_mutex);
    _refused.insert(std::move(name));
}

std::vector<CollectedEvent> TestCollector::Events() const {
    std::lock_guard lock(_mutex);
    return _events;
}

size_t TestCollector::EventCount() const {
    std::lock_guard lock(_mutex);
    return _events.size();
}

std::vector<std::string> TestCollector::Problems() const {
    std::lock_guard lock(_mutex);
    return _problems;
}

// Takes the mutex itself, and std::mutex is not recursive, so callers must not hold it. The list
// stops growing at 50 entries.
void TestCollector::Problem(std::string text) {
    std::lock_guard lock(_mutex);
    if (_problems.size() < 50) _problems.push_back(std::move(text));
}

void TestCollector::OnBatch(const httplib::Request& req, httplib::Response& res) {
    ++_requests;
    {
        std::lock_guard lock(_mutex);
        _times.push_back(std::chrono::steady_clock::now());
    }
    // Waits without the mutex, so the test can still read results while requests hang. A stalled
    // request uses up none of the scripted failures or redirects.
    if (_stalling) {
        _server.Stall(std::chrono::seconds(10));
        res.status = 503;
        return;
    }
    {
        std::lock_guard lock(_mutex);
        // Failures are used up before redirects. Both return ahead of the format checks, so these
        // requests add no problems and do not count towards the largest body.
        if (_failCount > 0) {
            --_failCount;
            res.status = _failStatus;
            if (!_retryAfter.empty()) res.set_header("Retry-After", _retryAfter);
            return;
        }
        if (_redirectCount > 0) {
            --_redirectCount;
            res.set_redirect(_redirectLocation, _redirectStatus);
            return;
        }
    }
    if (req.get_header_value("Content-Type") != "application/json") Problem("Content-Type is not application/json");
    // Basic credentials are "user:password"; the key is the user and the password is empty, hence
    // the colon. An empty key turns the check off.
    if (!_writeKey.empty() && req.get_header_value("Authorization") != "Basic " + Base64(_writeKey + ":"))
        Problem("the Authorization header does not carry the write key");
    _largestBody = std::max<size_t>(_largestBody, req.body.size());
    if (req.body.size() > 500000) Problem("a body over 500,000 bytes: " + std::to_string(req.body.size()));
    // With exceptions turned off, bad JSON gives a discarded value, which is not an object and so
    // gets the 400 below.
    const nlohmann::json body = nlohmann::json::parse(req.body, nullptr, false);
    if (!body.is_object() || !body.contains("batch") || !body["batch"].is_array()) {
        Problem("not a batch: " + req.body.substr(0, 200));
        res.status = 400;
        return;
    }
    if (!body.contains("sentAt") || !body["sentAt"].is_string() || !IsIsoUtc(body["sentAt"]))
        Problem("sentAt missing or not ISO-8601 UTC");
    const auto& batch = body["batch"];
    if (batch.size() > 100) Problem("a batch of " + std::to_string(batch.size()) + " events");
    // Events are gathered here first, so a batch refused further down leaves nothing in the stored
    // list.
    std::vector<CollectedEvent> got;
    for (const auto& e : batch) {
        CollectedEvent c;
        // The object test comes first because the lookups after it need an object. A malformed
        // event is noted and skipped, while the rest of its batch goes on.
        if (!e.is_object() || e.value("type", "") != "track" || !e.contains("event") || !e["event"].is_string() ||
            !e.contains("properties") || !e["properties"].is_object() || !e.contains("messageId") ||
            !e["messageId"].is_string() || !e.contains("anonymousId") || !e["anonymousId"].is_string() ||
            !e.contains("timestamp") || !e["timestamp"].is_string() || !e.contains("context")) {
            Problem("a malformed event: " + e.dump());
            continue;
        }
        c.event = e["event"];
        c.messageId = e["messageId"];
        c.anonymousId = e["anonymousId"];
        c.timestamp = e["timestamp"];
        c.properties = e["properties"];
        c.context = e["context"];
        if (!IsUuid4(c.messageId)) Problem("message id is not a UUID v4: " + c.messageId);
        if (!IsUuid4(c.anonymousId)) Problem("anonymous id is not a UUID v4: " + c.anonymousId);
        if (!IsIsoUtc(c.timestamp)) Problem("timestamp is not ISO-8601 UTC: " + c.timestamp);
        got.push_back(std::move(c));
    }
    // Taken only now, after the last call to Problem, which locks the same mutex.
    std::lock_guard lock(_mutex);
    // Looks through the whole batch before storing any of it, so one refused name rejects all its
    // events.
    for (const CollectedEvent& c : got) {
        if (_refused.count(c.event)) {
            res.status = 400;
            res.set_content(R"({"error":"invalid event"})", "application/json");
            return;
        }
    }
    _largestBatch = std::max<size_t>(_largestBatch, got.size());
    for (auto& c : got) _events.push_back(std::move(c));
    std::string target = req.path;
    // The first parameter is joined with "?" and later ones with "&": a=1 and b=2 give
    // "/v1/batch?a=1&b=2".
    for (const auto& [k, v] : req.params) target += (target.find('?') == std::string::npos ? "?" : "&") + k + "=" + v;
    _targets.push_back(std::move(target));
    // Raised after the events are stored, so a test that waits for this count finds them in
    // Events().
    ++_accepted;
    if (_answerBytes > 0) {
        // The spaces come on top of the 16 bytes of JSON, and leading blanks keep it valid: 1000
        // gives a body of 1016 bytes.
        res.set_content(std::string(_answerBytes, ' ') + R"({"success":true})", "application/json");
    } else {
        res.set_content(R"({"success":true})", "application/json");
    }
}

}  // namespace mf::test
