#include "kit/dev/endpoints/endpoint_url.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "kit/dev/endpoints/url_components.h"

namespace pellucor::kit {
namespace {

using Problem = EndpointURL::Problem;

std::string normalized(std::string_view typed, const EndpointTransportPolicy& policy = {}) {
    auto result = EndpointURL::normalize(typed, policy);
    return result ? *result : "problem " + std::to_string(static_cast<int>(result.error()));
}

std::string problem(Problem problem) { return "problem " + std::to_string(static_cast<int>(problem)); }

TEST(EndpointURLTest, NormalizesTypedAddresses) {
    const std::pair<std::string, std::string> cases[] = {
        {"  SHOP.invalid/health\n", "https://shop.invalid/health"},
        {"shop.invalid", "https://shop.invalid/"},
        {"https://Shop.invalid:443/#top", "https://shop.invalid/"},
        {"HTTPS://shop.invalid", "https://shop.invalid/"},
        {"https://shop.invalid:8443", "https://shop.invalid:8443/"},
        {"http://localhost:80/", "http://localhost/"},
        {"localhost:3000/health?full=1&page=2", "http://localhost:3000/health?full=1&page=2"},
        {"127.0.0.1:8080", "http://127.0.0.1:8080/"},
        {"http://[::1]:8080", "http://[::1]:8080/"},
        {"shop.invalid:8080", "https://shop.invalid:8080/"},
        {"999.1.1.1", "https://999.1.1.1/"},
        {"1.2.3", "https://1.2.3/"},
        // A "://" inside the query is no scheme.
        {"localhost:3000/login?next=http://x", "http://localhost:3000/login?next=http://x"},
        {"shop.invalid/?signal=1&q=abcdef0123456789token", "https://shop.invalid/?signal=1&q=abcdef0123456789token"},
        {"", problem(Problem::notAddress)},
        {"   ", problem(Problem::notAddress)},
        {"https://", problem(Problem::notAddress)},
        {"shop .invalid", problem(Problem::notAddress)},
        {"ftp://shop.invalid", problem(Problem::scheme)},
        {"javascript://x", problem(Problem::scheme)},
        {"user@localhost/x", problem(Problem::credentials)},
        {"@localhost/x", problem(Problem::credentials)},
        {"https://a:b@shop.invalid", problem(Problem::credentials)},
        {"shop.invalid/?api_key=1", problem(Problem::secret)},
        {"shop.invalid/?accessToken=1", problem(Problem::secret)},
        {"shop.invalid/?Sig=1", problem(Problem::secret)},
        {"shop.invalid/?a=1&x-session-id=2", problem(Problem::secret)},
        {"nas:5000", problem(Problem::plainHTTP)},
        {"printer.local", problem(Problem::plainHTTP)},
        {"http://10.0.0.5", problem(Problem::plainHTTP)},
        {"http://shop.invalid", problem(Problem::plainHTTP)},
    };
    for (const auto& [typed, expected] : cases)
        EXPECT_EQ(normalized(typed), expected) << typed;
    EXPECT_EQ(EndpointURL::message(Problem::full), "That’s as many as one widget checks");
}

TEST(EndpointURLTest, DefaultSchemeRule) {
    for (const char* plain : {"nas:5000", "192.168.1.10:3000", "printer.local", "dev.test", "localhost", "[::1]:80",
                              "a@b.local", "+1.02.003.255"})
        EXPECT_TRUE(EndpointURL::defaultsToPlain(plain)) << plain;
    for (const char* secure : {"shop.invalid:8080", "999.1.1.1", "1.2.3", "1.2.3.4.5", "1.2.3.-4", "x.local.com"})
        EXPECT_FALSE(EndpointURL::defaultsToPlain(secure)) << secure;
}

TEST(EndpointURLTest, TransportPolicy) {
    using Json = nlohmann::json;
    EndpointTransportPolicy local(Json{{"NSAllowsLocalNetworking", true}});
    EXPECT_EQ(normalized("http://10.0.0.5", local), "http://10.0.0.5/");
    EXPECT_EQ(normalized("nas:5000", local), "http://nas:5000/");
    EXPECT_FALSE(local.allowsPlainHTTP("shop.invalid"));
    EndpointTransportPolicy any(Json{{"NSAllowsArbitraryLoads", true}});
    EXPECT_EQ(normalized("http://shop.invalid", any), "http://shop.invalid/");
    EXPECT_FALSE(
        EndpointTransportPolicy(Json{{"NSAllowsArbitraryLoads", true}, {"NSAllowsArbitraryLoadsForMedia", false}})
            .allowsAny);
    EndpointTransportPolicy exception(
        Json{{"NSExceptionDomains",
              {{"Shop.invalid", {{"NSExceptionAllowsInsecureHTTPLoads", true}}},
               {"wide.invalid", {{"NSExceptionAllowsInsecureHTTPLoads", true}, {"NSIncludesSubdomains", true}}},
               {"off.invalid", {{"NSExceptionAllowsInsecureHTTPLoads", "yes"}}}}}});
    EXPECT_EQ(normalized("http://shop.invalid", exception), "http://shop.invalid/");
    EXPECT_EQ(normalized("http://api.shop.invalid", exception), problem(Problem::plainHTTP));
    EXPECT_TRUE(exception.allowsPlainHTTP("api.wide.invalid"));
    EXPECT_FALSE(exception.allowsPlainHTTP("off.invalid"));
    EXPECT_TRUE(EndpointTransportPolicy().allowsPlainHTTP("[::1]"));
    EXPECT_TRUE(EndpointTransportPolicy().allowsPlainHTTP("127.1.2.3"));
}

TEST(EndpointURLTest, LabelsAndStoredLists) {
    EXPECT_EQ(EndpointURL::label("https://shop.invalid/"), "shop.invalid");
    EXPECT_EQ(EndpointURL::label("http://localhost:8080/health?full=1"), "localhost:8080/health?full=1");
    EXPECT_EQ(EndpointURL::label("https://shop.invalid/a%20b"), "shop.invalid/a b");
    EXPECT_EQ(EndpointURL::label("not a url"), "not a url");

    EXPECT_EQ(EndpointURL::encode({}), std::nullopt);
    const std::vector<std::string> list = {"https://shop.invalid/", "http://localhost:3000/x", "https://shop.invalid/"};
    EXPECT_EQ(EndpointURL::encode(list),
              R"(["https://shop.invalid/","http://localhost:3000/x","https://shop.invalid/"])");
    EXPECT_EQ(EndpointURL::decode(EndpointURL::encode(list)), list);
    EXPECT_EQ(EndpointURL::decode(R"(["https://shop.invalid/", "mailto:a@b.c", "word", "https://u:p@shop.invalid/"])"),
              std::vector<std::string>{"https://shop.invalid/"});
    EXPECT_TRUE(EndpointURL::decode("not json").empty());
    EXPECT_TRUE(EndpointURL::decode(R"(["https://shop.invalid/", 3])").empty());
    EXPECT_TRUE(EndpointURL::decode(std::nullopt).empty());
}

TEST(UrlComponentsTest, SplitsAndBuildsBack) {
    auto url = UrlComponents::parse("https://u:p@[::1]:8443/a%2Fb?x=1&y#frag");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->user, "u");
    EXPECT_EQ(url->password, "p");
    EXPECT_EQ(url->host, "[::1]");
    EXPECT_EQ(url->port, 8443);
    EXPECT_EQ(url->decodedPath(), "/a/b");
    EXPECT_EQ(url->queryItems()->size(), 2u);
    EXPECT_EQ(url->fragment, "frag");
    EXPECT_EQ(url->string(), "https://u:p@[::1]:8443/a%2Fb?x=1&y#frag");
    for (const char* bad : {"https://x:99999/", "https://[zz]/", "https://x/%zz", "https://x y/", "1http://x/",
                            "https://x/\xc3\xa9", "noscheme"})
        EXPECT_FALSE(UrlComponents::parse(bad)) << bad;
    // A NUL inside the brackets must not end the address early.
    using namespace std::string_literals;
    EXPECT_FALSE(UrlComponents::parse("http://[::1\0\x80\xff]:80/"s));
    EXPECT_FALSE(EndpointURL::normalize("[::1\0\0\x80\xff\xd3]:80/a0b?x=1&=2"s, EndpointTransportPolicy()));
}

}  // namespace
}  // namespace pellucor::kit
