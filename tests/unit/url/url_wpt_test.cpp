// Runs the web-platform-tests URL data: every parsing case, every host to
// ASCII case and the UTF-8 percent-encoding cases.
#include <platform/url.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unicode/uchar.h>

#include <cstdio>
#include <fstream>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

json load(const char* name)
{
    std::string path = std::string(VORNIK_WPT_DIR) + "/" + name;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return json::array();
    std::stringstream contents;
    contents << file.rdbuf();
    return json::parse(contents.str());
}

// One case of a data file; `index` is its position in the file's array, so
// a failing test names the entry to look at.
struct DataCase {
    size_t index;
    json entry;
};

void PrintTo(const DataCase& c, std::ostream* out)
{
    *out << "entry_" << c.index;
}

// Plain strings in the data files are comments.
std::vector<DataCase> cases_of(const char* name)
{
    std::vector<DataCase> cases;
    json entries = load(name);
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].is_object())
            cases.push_back({ i, std::move(entries[i]) });
    }
    return cases;
}

std::string printable(std::string_view text)
{
    std::string out;
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            out += escaped;
        } else
            out.push_back(c);
    }
    return out;
}

std::string search_of(const platform::Url& url)
{
    auto query = url.query();
    return query && !query->empty() ? "?" + std::string(*query) : std::string();
}

std::string hash_of(const platform::Url& url)
{
    auto fragment = url.fragment();
    return fragment && !fragment->empty() ? "#" + std::string(*fragment) : std::string();
}

std::string port_of(const platform::Url& url)
{
    return url.port() ? std::to_string(*url.port()) : std::string();
}

std::string host_and_port_of(const platform::Url& url)
{
    std::string host(url.host());
    if (url.port())
        host += ":" + port_of(url);
    return host;
}

// Cases whose expectations this build does not meet, each with the reason.
// Only a case that depends on something outside the parser belongs here.
const std::set<std::string> known_parsing_exceptions = {
};

// The IDNA mapping data comes from the system's ICU. ICU 72 carries Unicode
// 15.0; these cases expect the mapping table of Unicode 15.1 or later, which
// changed the status of the code points below. They pass once the system ICU
// is 74 or newer.
const std::set<std::string> known_to_ascii_exceptions = {
    "look\u180Eout.net", // U+180E: disallowed in 15.0, ignored since 15.1
    "look\u206Bout.net", // U+206B: disallowed in 15.0, ignored since 15.1
    "\u04C0.com", // U+04C0: disallowed in 15.0, mapped to U+04CF since 15.1
    "\U0002F868.com", // U+2F868: disallowed in 15.0, mapped to U+36FC since 15.1
    "\u2183.com", // U+2183: disallowed in 15.0, mapped to U+2184 since 15.1
    "\u1E9E.com", // U+1E9E: mapped to "ss" in 15.0, to U+00DF since 15.1
    "\u1E9E.foo.com", // likewise
};

bool icu_predates_unicode_15_1()
{
    UVersionInfo version;
    u_getUnicodeVersion(version);
    return version[0] < 15 || (version[0] == 15 && version[1] < 1);
}

class UrlTestData : public testing::TestWithParam<DataCase> { };

TEST_P(UrlTestData, ParsesAsExpected)
{
    const json& expected = GetParam().entry;
    const std::string input = expected.at("input").get<std::string>();
    SCOPED_TRACE("input: " + printable(input));
    if (known_parsing_exceptions.contains(input))
        GTEST_SKIP() << "known exception";

    std::optional<platform::Url> base;
    if (expected.contains("base") && !expected.at("base").is_null()) {
        const std::string base_text = expected.at("base").get<std::string>();
        SCOPED_TRACE("base: " + printable(base_text));
        base = platform::Url::parse(base_text);
        ASSERT_TRUE(base.has_value()) << "the base must parse";
    }

    auto url = platform::Url::parse(input, base ? &*base : nullptr);
    if (expected.value("failure", false)) {
        EXPECT_FALSE(url.has_value()) << "parsed to " << printable(url->href());
        return;
    }
    ASSERT_TRUE(url.has_value()) << "failed to parse";

    auto expect_field = [&](const char* field, const std::string& actual) {
        if (expected.contains(field)) {
            EXPECT_EQ(expected.at(field).get<std::string>(), actual) << field;
        }
    };
    expect_field("href", std::string(url->href()));
    expect_field("protocol", std::string(url->scheme()) + ":");
    expect_field("username", std::string(url->username()));
    expect_field("password", std::string(url->password()));
    expect_field("host", host_and_port_of(*url));
    expect_field("hostname", std::string(url->host()));
    expect_field("port", port_of(*url));
    expect_field("pathname", std::string(url->pathname()));
    expect_field("search", search_of(*url));
    expect_field("hash", hash_of(*url));
    expect_field("origin", url->origin());

    // A serialised URL parses back to itself.
    auto reparsed = platform::Url::parse(url->href());
    ASSERT_TRUE(reparsed.has_value()) << "href does not parse again";
    EXPECT_EQ(url->href(), reparsed->href());
}

INSTANTIATE_TEST_SUITE_P(Wpt, UrlTestData, testing::ValuesIn(cases_of("urltestdata.json")));

class ToAsciiData : public testing::TestWithParam<DataCase> { };

TEST_P(ToAsciiData, HostParsesAsExpected)
{
    const json& expected = GetParam().entry;
    const std::string input = expected.at("input").get<std::string>();
    SCOPED_TRACE("input: " + printable(input));
    if (known_to_ascii_exceptions.contains(input) && icu_predates_unicode_15_1())
        GTEST_SKIP() << "needs the IDNA mapping data of Unicode 15.1";

    auto url = platform::Url::parse("https://" + input + "/x");
    if (expected.at("output").is_null()) {
        EXPECT_FALSE(url.has_value()) << "parsed to " << printable(url->href());
        return;
    }
    const std::string output = expected.at("output").get<std::string>();
    ASSERT_TRUE(url.has_value()) << "failed to parse";
    EXPECT_EQ(output, url->host());
    EXPECT_EQ("/x", url->pathname());
    EXPECT_EQ("https://" + output + "/x", url->href());
}

TEST_P(ToAsciiData, DomainToAsciiAgrees)
{
    const json& expected = GetParam().entry;
    const std::string input = expected.at("input").get<std::string>();
    SCOPED_TRACE("input: " + printable(input));
    if (known_to_ascii_exceptions.contains(input) && icu_predates_unicode_15_1())
        GTEST_SKIP() << "needs the IDNA mapping data of Unicode 15.1";

    auto ascii = platform::domain_to_ascii(input);
    if (expected.at("output").is_null()) {
        EXPECT_FALSE(ascii.has_value()) << "mapped to " << printable(*ascii);
    } else {
        ASSERT_TRUE(ascii.has_value()) << "failed";
        EXPECT_EQ(expected.at("output").get<std::string>(), *ascii);
    }
}

INSTANTIATE_TEST_SUITE_P(Wpt, ToAsciiData, testing::ValuesIn(cases_of("toascii.json")));

// Query and fragment of a URL are always UTF-8 here, so only the "utf-8"
// expectation of each case applies.
class PercentEncodingData : public testing::TestWithParam<DataCase> { };

TEST_P(PercentEncodingData, QueryAndFragmentEncodeUtf8)
{
    const json& expected = GetParam().entry;
    const std::string input = expected.at("input").get<std::string>();
    SCOPED_TRACE("input: " + printable(input));
    const std::string output = expected.at("output").at("utf-8").get<std::string>();

    auto url = platform::Url::parse("https://doesnotmatter.invalid/?" + input + "#" + input);
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(output, url->query().value_or("(none)"));
    EXPECT_EQ(output, url->fragment().value_or("(none)"));
}

INSTANTIATE_TEST_SUITE_P(Wpt, PercentEncodingData, testing::ValuesIn(cases_of("percent-encoding.json")));

TEST(UrlData, FilesAreThere)
{
    EXPECT_GT(cases_of("urltestdata.json").size(), 800u);
    EXPECT_GT(cases_of("toascii.json").size(), 80u);
    EXPECT_GT(cases_of("percent-encoding.json").size(), 0u);
}

} // namespace
