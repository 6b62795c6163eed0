/*
 * Checks AppVersion against three tables of version texts. Each valid text must parse into numeric
 * major, minor and patch fields plus pre-release and build-metadata text, and to_string must give
 * back the same text. Each invalid text must give an empty result. An ascending list then checks
 * operator< and compare in both directions, and two pairs show that build metadata does not affect
 * compare.
 */
#include "platform/context.h"

#include <gtest/gtest.h>

using platform::AppVersion;

TEST(AppVersion, ParsesValidVersions)
{
    // One expected parse; an empty pre_release or build string means that part is absent.
    struct Case {
        const char* text;
        uint64_t major, minor, patch;
        const char* pre_release;
        const char* build;
    };
    // The last case is the largest value a uint64_t holds; the refused list holds the value one
    // above it.
    const Case cases[] {
        { "2.2.0", 2, 2, 0, "", "" },
        { "0.0.0", 0, 0, 0, "", "" },
        { "10.20.30", 10, 20, 30, "", "" },
        { "1.0.0-alpha", 1, 0, 0, "alpha", "" },
        { "1.0.0-alpha.1", 1, 0, 0, "alpha.1", "" },
        { "1.0.0-0.3.7", 1, 0, 0, "0.3.7", "" },
        { "1.0.0-x.7.z.92", 1, 0, 0, "x.7.z.92", "" },
        { "1.0.0-alpha-a.b-c", 1, 0, 0, "alpha-a.b-c", "" },
        { "1.0.0--", 1, 0, 0, "-", "" },
        { "1.0.0+20130313144700", 1, 0, 0, "", "20130313144700" },
        { "1.0.0+001", 1, 0, 0, "", "001" },
        { "1.0.0-beta+exp.sha.5114f85", 1, 0, 0, "beta", "exp.sha.5114f85" },
        { "18446744073709551615.0.0", 18446744073709551615u, 0, 0, "", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto version = AppVersion::parse(c.text);
        ASSERT_TRUE(version);
        EXPECT_EQ(version->major, c.major);
        EXPECT_EQ(version->minor, c.minor);
        EXPECT_EQ(version->patch, c.patch);
        EXPECT_EQ(version->pre_release, c.pre_release);
        EXPECT_EQ(version->build_metadata, c.build);
        // The exact round trip means parse keeps identifiers as written, such as the leading zeros
        // of the build metadata "001".
        EXPECT_EQ(version->to_string(), c.text);
    }
}

TEST(AppVersion, RefusesInvalidVersions)
{
    for (const char* text : { "", "2", "2.2", "2.2.0.1", "v2.2.0", " 2.2.0", "2.2.0 ", "02.2.0", "2.02.0", "2.2.00", "2.2.0-", "2.2.0+",
             "2.2.0-01", "2.2.0-a..b", "2.2.0-a.", "2.2.0-a_b", "2.2.0+a+b", "2.2.0+a..b", "-1.2.3", "1.-2.3", "1.2.3-é",
             "18446744073709551616.0.0", "1..0", "a.b.c", "1.2.3\n" })
        EXPECT_FALSE(AppVersion::parse(text)) << text;
}

TEST(AppVersion, Precedence)
{
    // Each version orders before the next one.
    const char* ascending[] { "1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta", "1.0.0-beta.2", "1.0.0-beta.11",
        "1.0.0-rc.1", "1.0.0", "1.0.1", "1.1.0", "2.0.0", "2.2.0-rc.1", "2.2.0", "2.2.1", "2.10.0", "10.0.0" };
    for (size_t i = 0; i + 1 < std::size(ascending); ++i) {
        auto lower = AppVersion::parse(ascending[i]);
        auto higher = AppVersion::parse(ascending[i + 1]);
        ASSERT_TRUE(lower && higher) << ascending[i];
        // Adjacent pairs cover the ordering rules: "beta.2" before "beta.11" compares numeric
        // identifiers as numbers, "rc.1" before "1.0.0" puts a pre-release below its release, and
        // "2.2.0" before "2.10.0" compares minor numbers numerically.
        EXPECT_LT(*lower, *higher) << ascending[i] << " < " << ascending[i + 1];
        EXPECT_FALSE(*higher < *lower);
        // compare must return exactly -1 or 1 here, not just any negative or positive value.
        EXPECT_EQ(compare(*lower, *higher), -1);
        EXPECT_EQ(compare(*higher, *lower), 1);
    }
    EXPECT_EQ(compare(*AppVersion::parse("1.0.0+a"), *AppVersion::parse("1.0.0+b")), 0) << "build metadata plays no part";
    EXPECT_EQ(compare(*AppVersion::parse("1.0.0-rc.1+a"), *AppVersion::parse("1.0.0-rc.1")), 0);
}
