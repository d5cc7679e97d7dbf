// The game's own URL parser, which both builds use to check a URL before anything is sent: the parts it
// finds, the URLs it refuses and the origin credentials are bound to.
#include <gtest/gtest.h>

#include <string>

#include "engine/net/HttpClient.h"
#include "engine/net/HttpUrl.h"

namespace mf::test {
namespace {

// Runs tables of URL texts through ParseHttpUrl and compares the outcome with hand-written
// expectations. Accepted texts are split into parts, then rebuilt through Origin and Text; refused
// ones must give an exact reason and be turned down by IsHttpUrl and AppendUrlPath too. The same
// reason string is passed from call to call, so it also shows what a success leaves behind.
TEST(HttpUrlTest, PartsAreFoundAndWrittenBackAsTheyCame) {
    struct Case {
        const char* text;
        const char* scheme;
        const char* userInfo;
        const char* host;
        const char* port;
        const char* path;
        const char* query;
        const char* fragment;
        const char* origin;
    };
    for (const Case& c : {
             Case{"http://127.0.0.1:8080/v1/batch", "http", "", "127.0.0.1", "8080", "/v1/batch", "", "",
                  "http://127.0.0.1:8080"},
             Case{"HTTPS://Collector.Example", "https", "", "Collector.Example", "", "", "", "",
                  "https://collector.example:443"},
             Case{"http://key:@c.example:80/in?token=a%20b#top", "http", "key:", "c.example", "80", "/in",
                  "token=a%20b", "top", "http://c.example:80"},
             Case{"http://[::1]:9/x?", "http", "", "[::1]", "9", "/x", "", "", "http://[::1]:9"},
             Case{"http://h?q=/p#f?g", "http", "", "h", "", "", "q=/p", "f?g", "http://h:80"},
         }) {
        SCOPED_TRACE(c.text);
        // Starts with text in it, so the empty string expected at the end shows that success
        // clears an old reason.
        std::string why = "unset";
        const std::optional<HttpUrl> u = ParseHttpUrl(c.text, &why);
        // Stops the test here on a refusal, because the lines below read through the optional.
        ASSERT_TRUE(u.has_value()) << why;
        EXPECT_EQ(u->Scheme, c.scheme);
        EXPECT_EQ(u->UserInfo, c.userInfo);
        EXPECT_EQ(u->Host, c.host);
        EXPECT_EQ(u->Port, c.port);
        EXPECT_EQ(u->Path, c.path);
        EXPECT_EQ(u->Query, c.query);
        EXPECT_EQ(u->Fragment, c.fragment);
        EXPECT_EQ(u->Origin(), c.origin);
        std::string lowerScheme = c.text;
        lowerScheme.replace(0, u->Scheme.size(), u->Scheme);
        EXPECT_EQ(u->Text(), lowerScheme);
        EXPECT_TRUE(IsHttpUrl(c.text, &why));
        EXPECT_EQ(why, "");
    }
}

// The reason is compared word for word, so changing a message in the parser means changing it
// here. Ports show the order of the checks: 65536 is out of range, while the six digits of 123456
// already count as not a number.
TEST(HttpUrlTest, OnlyHttpUrlsWithAHostPass) {
    struct Case {
        const char* text;
        const char* why;
    };
    for (const Case& c : {
             Case{"", "not a URL"},
             Case{"not a url", "not a URL"},
             Case{"127.0.0.1:8080/hello", "not a URL"},
             Case{"file:///etc/passwd", "only http and https URLs are allowed"},
             Case{"javascript:alert(1)", "only http and https URLs are allowed"},
             Case{"ftp://127.0.0.1/", "only http and https URLs are allowed"},
             Case{"http:/127.0.0.1/", "not a URL"},
             Case{"http://", "the URL names no host"},
             Case{"http://:80/", "the URL names no host"},
             Case{"http://user@/", "the URL names no host"},
             Case{"http://[]/", "the URL names no host"},
             Case{"http://[::1/", "not a URL"},
             Case{"http://[::1]x/", "not a URL"},
             Case{"http://h:port/", "the URL's port is not a number"},
             Case{"http://h:0/", "the URL's port is not between 1 and 65535"},
             Case{"http://h:65536/", "the URL's port is not between 1 and 65535"},
             Case{"http://h:123456/", "the URL's port is not a number"},
             Case{"http://a<b/", "not a URL"},
             Case{"http://h/a b", "not a URL"},
             Case{"http://h/\x01", "not a URL"},
             Case{"http://h/\r\nHost: other", "not a URL"},
         }) {
        SCOPED_TRACE(c.text);
        std::string why;
        EXPECT_FALSE(ParseHttpUrl(c.text, &why).has_value());
        EXPECT_EQ(why, c.why);
        EXPECT_FALSE(IsHttpUrl(c.text));
        // A refused base gives an empty string, not the base with the path stuck on.
        EXPECT_EQ(AppendUrlPath(c.text, "/v1/batch"), "");
    }
}

}  // namespace
}  // namespace mf::test
