/*
 * Checks GlobPattern against a table of patterns and labels: a match must cover the whole label
 * and keep case, with "*" for any run, "?" for one character, bracket classes with "!" negation,
 * and a backslash escape.
 */
#include "platform/acl.h"

#include <gtest/gtest.h>

TEST(GlobPattern, MatchesTheWholeLabelWithCase)
{
    struct Case {
        const char* pattern;
        const char* label;
        bool matches;
    };
    const Case cases[] {
        { "main", "main", true },
        { "main", "Main", false },
        { "main", "main2", false },
        { "main", "mai", false },
        { "main", "", false },
        { "", "", true },
        { "ma*", "main", true },
        { "*", "", true },
        { "*", "buddy", true },
        { "*", "a/b", true },
        { "b?ddy", "buddy", true },
        { "b?ddy", "bddy", false },
        { "[bm]*", "main", true },
        { "[bm]*", "other", false },
        { "[!b]*", "main", true },
        { "\\*", "*", true },
        { "\\*", "main", false },
        { "win-*", "win-2", true },
    };
    // The "*" case on "a/b" shows a slash gets no special treatment.
    for (const auto& c : cases)
        EXPECT_EQ(platform::GlobPattern { c.pattern }.matches(c.label), c.matches) << c.pattern << " / " << c.label;
}
