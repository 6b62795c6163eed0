// What the parser makes of input written to mislead: where the host really
// is, what hides in whitespace and escapes, and how addresses and ports are
// spelt. A null href means the input must not parse.
#include <platform/url.h>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace {

using namespace std::literals;

struct Case {
    std::string_view input;
    const char* href; // nullptr: parsing fails
    const char* host = nullptr; // checked when given
    std::optional<uint16_t> port = std::nullopt;
};

std::ostream& operator<<(std::ostream& out, const Case& c)
{
    for (char ch : c.input) {
        auto byte = static_cast<unsigned char>(ch);
        if (byte < 0x20 || byte >= 0x7F)
            out << "\\x" << "0123456789ABCDEF"[byte >> 4] << "0123456789ABCDEF"[byte & 0xF];
        else
            out << ch;
    }
    return out;
}

class HostileUrl : public testing::TestWithParam<Case> { };

TEST_P(HostileUrl, ParsesToExpectedUrl)
{
    const Case& c = GetParam();
    auto url = platform::Url::parse(c.input);
    if (!c.href) {
        EXPECT_FALSE(url.has_value()) << "parsed to " << url->href();
        return;
    }
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(c.href, url->href());
    if (c.host) {
        EXPECT_EQ(c.host, url->host());
    }
    EXPECT_EQ(c.port, url->port());
}

INSTANTIATE_TEST_SUITE_P(Credentials, HostileUrl,
    testing::Values(
        Case { "https://user:pass@vornik.example/"sv, "https://user:pass@vornik.example/", "vornik.example" },
        Case { "https://vornik.example@evil.example/"sv, "https://vornik.example@evil.example/", "evil.example" },
        Case { "https://vornik.example:443@evil.example/"sv, "https://vornik.example:443@evil.example/", "evil.example" },
        Case { "https://a@b@evil.example/"sv, "https://a%40b@evil.example/", "evil.example" },
        Case { "https://vornik.example%2F@evil.example/"sv, "https://vornik.example%2F@evil.example/", "evil.example" },
        Case { "https://@evil.example/"sv, "https://evil.example/", "evil.example" },
        Case { "https://:@evil.example/"sv, "https://evil.example/", "evil.example" },
        Case { "https://user@/"sv, nullptr },
        Case { "https://us er:p<a>ss@evil.example/"sv, "https://us%20er:p%3Ca%3Ess@evil.example/", "evil.example" }));

INSTANTIATE_TEST_SUITE_P(Backslashes, HostileUrl,
    testing::Values(
        Case { "https:\\\\evil.example\\path"sv, "https://evil.example/path", "evil.example" },
        Case { "https://vornik.example\\@evil.example/"sv, "https://vornik.example/@evil.example/", "vornik.example" },
        Case { "https:/\\/\\evil.example"sv, "https://evil.example/", "evil.example" },
        Case { "foo://host\\path"sv, nullptr },
        Case { "foo://host/a\\b"sv, "foo://host/a\\b", "host" }));

INSTANTIATE_TEST_SUITE_P(Whitespace, HostileUrl,
    testing::Values(
        Case { "ht\ttps://vor\nnik.exa\rmple/pa\tth"sv, "https://vornik.example/path", "vornik.example" },
        Case { "java\nscript:alert(1)"sv, "javascript:alert(1)" },
        Case { " \x01https://vornik.example/ \x00"sv, "https://vornik.example/", "vornik.example" },
        Case { "https://vornik .example/"sv, nullptr },
        Case { "https://vornik.example/a b"sv, "https://vornik.example/a%20b", "vornik.example" },
        Case { "https://vornik.example/a\0b"sv, "https://vornik.example/a%00b", "vornik.example" }));

INSTANTIATE_TEST_SUITE_P(EncodedHosts, HostileUrl,
    testing::Values(
        Case { "https://%76ornik.example/"sv, "https://vornik.example/", "vornik.example" },
        Case { "https://vornik%2Eexample/"sv, "https://vornik.example/", "vornik.example" },
        Case { "https://%25/"sv, nullptr },
        Case { "https://evil.example%00.vornik.example/"sv, nullptr },
        Case { "https://evil.example%2F.vornik.example/"sv, nullptr },
        Case { "https://%ff/"sv, nullptr },
        Case { "https://vornik.example%/"sv, nullptr }));

INSTANTIATE_TEST_SUITE_P(UnicodeHosts, HostileUrl,
    testing::Values(
        Case { "https://B\xC3\x9C" "CHER.example/"sv, "https://xn--bcher-kva.example/", "xn--bcher-kva.example" },
        // Full-width letters and the ideographic full stop fold to ASCII.
        Case { "https://\xEF\xBD\x96\xEF\xBD\x8F\xEF\xBD\x92\xEF\xBD\x8E\xEF\xBD\x89\xEF\xBD\x8B.example/"sv,
            "https://vornik.example/", "vornik.example" },
        Case { "https://vornik\xE3\x80\x82" "example/"sv, "https://vornik.example/", "vornik.example" },
        // A Cyrillic "a" makes a different host, shown in its ASCII form.
        Case { "https://\xD0\xB0pple.example/"sv, "https://xn--pple-43d.example/", "xn--pple-43d.example" },
        Case { "https://xn--pple-43d.example/"sv, "https://xn--pple-43d.example/", "xn--pple-43d.example" },
        Case { "https://\xFFvornik.example/"sv, nullptr },
        Case { "https://\xE2\x80\x8D.example/"sv, nullptr }));

INSTANTIATE_TEST_SUITE_P(TrailingDots, HostileUrl,
    testing::Values(
        Case { "https://vornik.example./"sv, "https://vornik.example./", "vornik.example." },
        Case { "https://vornik.example../"sv, "https://vornik.example../", "vornik.example.." },
        Case { "https://1.2.3.4./"sv, "https://1.2.3.4/", "1.2.3.4" },
        Case { "https://./"sv, "https://./", "." }));

INSTANTIATE_TEST_SUITE_P(IpLiterals, HostileUrl,
    testing::Values(
        Case { "https://0x7f.1/"sv, "https://127.0.0.1/", "127.0.0.1" },
        Case { "https://2130706433/"sv, "https://127.0.0.1/", "127.0.0.1" },
        Case { "https://0177.0.0.1/"sv, "https://127.0.0.1/", "127.0.0.1" },
        Case { "https://127.1/"sv, "https://127.0.0.1/", "127.0.0.1" },
        Case { "https://0x/"sv, "https://0.0.0.0/", "0.0.0.0" },
        Case { "https://256.256.256.256/"sv, nullptr },
        Case { "https://1.2.3.4.5/"sv, nullptr },
        Case { "https://vornik.example.1/"sv, nullptr },
        Case { "https://99999999999999999999999/"sv, nullptr },
        Case { "https://1.2.3.08/"sv, nullptr },
        Case { "https://[::1]/"sv, "https://[::1]/", "[::1]" },
        Case { "https://[0:0:0:0:0:FFFF:7F00:1]/"sv, "https://[::ffff:7f00:1]/", "[::ffff:7f00:1]" },
        Case { "https://[::127.0.0.1]/"sv, "https://[::7f00:1]/", "[::7f00:1]" },
        Case { "https://[1:0:0:2::3:0]/"sv, "https://[1::2:0:0:3:0]/", "[1::2:0:0:3:0]" },
        Case { "https://[1:2:3:4:5:6:7:8:9]/"sv, nullptr },
        Case { "https://[::1/"sv, nullptr },
        Case { "https://[::1]x/"sv, nullptr },
        Case { "https://[::1.2.3]/"sv, nullptr },
        Case { "foo://[::1]/"sv, "foo://[::1]/", "[::1]" }));

INSTANTIATE_TEST_SUITE_P(Ports, HostileUrl,
    testing::Values(
        Case { "https://vornik.example:443/"sv, "https://vornik.example/", "vornik.example" },
        Case { "http://vornik.example:443/"sv, "http://vornik.example:443/", "vornik.example", 443 },
        Case { "https://vornik.example:0/"sv, "https://vornik.example:0/", "vornik.example", 0 },
        Case { "https://vornik.example:65535/"sv, "https://vornik.example:65535/", "vornik.example", 65535 },
        Case { "https://vornik.example:65536/"sv, nullptr },
        Case { "https://vornik.example:00000000000000000000080/"sv, "https://vornik.example:80/", "vornik.example", 80 },
        Case { "https://vornik.example:99999999999999999999999/"sv, nullptr },
        Case { "https://vornik.example:8a/"sv, nullptr },
        Case { "https://vornik.example:-1/"sv, nullptr },
        Case { "https://vornik.example:/"sv, "https://vornik.example/", "vornik.example" },
        Case { "https://:443/"sv, nullptr }));

INSTANTIATE_TEST_SUITE_P(UpperCase, HostileUrl,
    testing::Values(
        Case { "HTTPS://VORNIK.EXAMPLE/Path?Q#F"sv, "https://vornik.example/Path?Q#F", "vornik.example" },
        Case { "HtTp://Sub.Vornik.Example:8080"sv, "http://sub.vornik.example:8080/", "sub.vornik.example", 8080 },
        Case { "FOO://HOST/"sv, "foo://HOST/", "HOST" },
        Case { "FILE:///C|/x"sv, "file:///C:/x", "" }));

INSTANTIATE_TEST_SUITE_P(InvalidUtf8, HostileUrl,
    testing::Values(
        Case { "https://vornik.example/\xFF\xFE"sv, "https://vornik.example/%EF%BF%BD%EF%BF%BD", "vornik.example" },
        Case { "https://vornik.example/\xE2\x82"sv, "https://vornik.example/%EF%BF%BD", "vornik.example" },
        Case { "https://vornik.example/\xED\xA0\x80"sv, "https://vornik.example/%EF%BF%BD%EF%BF%BD%EF%BF%BD",
            "vornik.example" },
        Case { "https://vornik.example/?\xC0\xAF#\x80"sv, "https://vornik.example/?%EF%BF%BD%EF%BF%BD#%EF%BF%BD",
            "vornik.example" },
        Case { "foo:\xF8"sv, "foo:%EF%BF%BD" }));

struct RelativeCase {
    std::string_view input;
    const char* href;
};

class RelativeToHome : public testing::TestWithParam<RelativeCase> { };

TEST_P(RelativeToHome, ResolvesAgainstBase)
{
    auto base = platform::Url::parse("https://vornik.example/app/page?q=1#top");
    ASSERT_TRUE(base.has_value());
    auto url = platform::Url::parse(GetParam().input, &*base);
    if (!GetParam().href) {
        EXPECT_FALSE(url.has_value());
        return;
    }
    ASSERT_TRUE(url.has_value()) << GetParam().input;
    EXPECT_EQ(GetParam().href, url->href()) << GetParam().input;
}

INSTANTIATE_TEST_SUITE_P(Paths, RelativeToHome,
    testing::Values(
        RelativeCase { "other"sv, "https://vornik.example/app/other" },
        RelativeCase { "../../../../x"sv, "https://vornik.example/x" },
        RelativeCase { "%2e%2E/x"sv, "https://vornik.example/x" },
        RelativeCase { "?next"sv, "https://vornik.example/app/page?next" },
        RelativeCase { "#frag"sv, "https://vornik.example/app/page?q=1#frag" },
        RelativeCase { ""sv, "https://vornik.example/app/page?q=1" },
        RelativeCase { "//evil.example/x"sv, "https://evil.example/x" },
        RelativeCase { "\\\\evil.example\\x"sv, "https://evil.example/x" },
        RelativeCase { "/\\evil.example/x"sv, "https://evil.example/x" },
        RelativeCase { "https:evil.example"sv, "https://vornik.example/app/evil.example" },
        RelativeCase { "http:evil.example"sv, "http://evil.example/" },
        RelativeCase { "javascript:alert(1)"sv, "javascript:alert(1)" }));

struct OriginCase {
    std::string_view input;
    const char* origin;
};

class UrlOrigin : public testing::TestWithParam<OriginCase> { };

TEST_P(UrlOrigin, SerialisesOrigin)
{
    auto url = platform::Url::parse(GetParam().input);
    ASSERT_TRUE(url.has_value()) << GetParam().input;
    EXPECT_EQ(GetParam().origin, url->origin()) << GetParam().input;
}

INSTANTIATE_TEST_SUITE_P(Schemes, UrlOrigin,
    testing::Values(
        OriginCase { "https://user:pw@Vornik.Example:8443/x?y#z"sv, "https://vornik.example:8443" },
        OriginCase { "https://vornik.example:443/"sv, "https://vornik.example" },
        OriginCase { "ws://vornik.example:81/"sv, "ws://vornik.example:81" },
        OriginCase { "blob:https://vornik.example/0f3c"sv, "https://vornik.example" },
        OriginCase { "blob:ftp://vornik.example/"sv, "null" },
        OriginCase { "blob:blob:https://vornik.example/"sv, "null" },
        OriginCase { "file:///etc/passwd"sv, "null" },
        OriginCase { "data:text/html,hi"sv, "null" },
        OriginCase { "about:blank"sv, "null" },
        OriginCase { "app://localhost/index.html"sv, "null" }));

TEST(UrlComponents, ViewsIntoHref)
{
    auto url = platform::Url::parse("https://u:p@vornik.example:8443/a/b?c=d#e");
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ("https", url->scheme());
    EXPECT_EQ("u", url->username());
    EXPECT_EQ("p", url->password());
    EXPECT_TRUE(url->has_host());
    EXPECT_EQ("vornik.example", url->host());
    EXPECT_EQ(8443, url->port());
    EXPECT_EQ("/a/b", url->pathname());
    EXPECT_FALSE(url->has_opaque_path());
    EXPECT_EQ("c=d", url->query());
    EXPECT_EQ("e", url->fragment());

    std::string_view href = url->href();
    for (std::string_view part : { url->scheme(), url->username(), url->host(), url->pathname(), *url->query() })
        EXPECT_TRUE(part.data() >= href.data() && part.data() + part.size() <= href.data() + href.size());
}

TEST(UrlComponents, EmptyAndMissingPartsDiffer)
{
    auto with_empty = platform::Url::parse("https://vornik.example/?#");
    ASSERT_TRUE(with_empty.has_value());
    EXPECT_EQ("", with_empty->query());
    EXPECT_EQ("", with_empty->fragment());

    auto without = platform::Url::parse("https://vornik.example/");
    ASSERT_TRUE(without.has_value());
    EXPECT_FALSE(without->query().has_value());
    EXPECT_FALSE(without->fragment().has_value());

    auto opaque = platform::Url::parse("mailto:someone@vornik.example");
    ASSERT_TRUE(opaque.has_value());
    EXPECT_FALSE(opaque->has_host());
    EXPECT_TRUE(opaque->has_opaque_path());
    EXPECT_EQ("someone@vornik.example", opaque->pathname());
}

TEST(DomainToAscii, MapsAndRejects)
{
    EXPECT_EQ("vornik.example", platform::domain_to_ascii("Vornik.Example"));
    EXPECT_EQ("xn--bcher-kva.example", platform::domain_to_ascii("b\xC3\xBC" "cher.example"));
    EXPECT_EQ(std::nullopt, platform::domain_to_ascii(""));
    EXPECT_EQ(std::nullopt, platform::domain_to_ascii("a b"));
    EXPECT_EQ(std::nullopt, platform::domain_to_ascii("a%2fb"));
    EXPECT_EQ(std::nullopt, platform::domain_to_ascii("\xC2\xAD")); // maps to nothing
    EXPECT_EQ(std::nullopt, platform::domain_to_ascii("\xFF.example")); // not UTF-8
}

} // namespace
