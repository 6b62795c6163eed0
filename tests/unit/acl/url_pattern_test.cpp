// URL patterns as grants use them: the remote origin rule, matching caller
// addresses, and syntax that must fail to compile.
#include "platform/acl.h"
#include "platform/url_pattern.h"

#include <cstring>
#include <gtest/gtest.h>
#include <pthread.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Parses the URL first; an unparsable URL is a test failure and counts as no match.
bool test(const platform::UrlPattern& pattern, std::string_view url)
{
    auto parsed = platform::Url::parse(url);
    EXPECT_TRUE(parsed) << url;
    return parsed && pattern.test(*parsed);
}

// The remote-origin pattern fixes the scheme https, the host home.example compared without case,
// and the default port 443; credentials, path, query and fragment are free. Other schemes, other
// ports, subdomains, longer host names and the host appearing only in the path are all refused.
TEST(RemoteOriginPattern, HomeHostOverHttps)
{
    auto compiled = platform::compile_remote_origin_pattern("https://home.example/*");
    ASSERT_TRUE(compiled) << compiled.error().message;
    const auto& pattern = *compiled.value();
    struct Case {
        const char* url;
        bool matches;
    };
    const Case cases[] {
        { "https://home.example", true },
        { "https://home.example/", true },
        { "https://home.example/buddy-float?off=1#top", true },
        { "https://HOME.example", true },
        { "https://home.example:443", true },
        { "https://user:pw@home.example/", true },
        { "http://home.example", false },
        { "wss://home.example", false },
        { "https://home.example:8443", false },
        { "https://sub.home.example", false },
        { "https://home.example.evil.test", false },
        { "https://evil.test/home.example", false },
        { "https://home.examplex", false },
        { "app://localhost", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(test(pattern, c.url), c.matches) << c.url;
}

// Each of the five texts leaves path, query or fragment empty or absent, and the remote-origin
// compiler treats each such part as any value.
TEST(RemoteOriginPattern, EmptyOrMissingPathSearchAndHashMatchAnything)
{
    const char* texts[] { "https://site.test", "https://site.test/", "https://site.test/?", "https://site.test/?#", "https://site.test#" };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        auto compiled = platform::compile_remote_origin_pattern(text);
        ASSERT_TRUE(compiled) << compiled.error().message;
        EXPECT_TRUE(test(*compiled.value(), "https://site.test"));
        EXPECT_TRUE(test(*compiled.value(), "https://site.test/a/b?c=d#e"));
        EXPECT_FALSE(test(*compiled.value(), "https://other.test/"));
    }
    // Under the plain standard the same texts are stricter.
    auto standard = platform::compile_url_pattern("https://site.test/");
    ASSERT_TRUE(standard);
    // Under compile_url_pattern the pathname "/" is exact, so "/a" fails, while the absent query
    // stays a wildcard and "?q" matches.
    EXPECT_FALSE(test(*standard.value(), "https://site.test/a"));
    EXPECT_TRUE(test(*standard.value(), "https://site.test/?q"));
    auto explicit_query = platform::compile_remote_origin_pattern("https://site.test/a?x=1");
    ASSERT_TRUE(explicit_query);
    // A query given in the text is kept exact, so x=2 or another path fails.
    EXPECT_TRUE(test(*explicit_query.value(), "https://site.test/a?x=1"));
    EXPECT_FALSE(test(*explicit_query.value(), "https://site.test/a?x=2"));
    EXPECT_FALSE(test(*explicit_query.value(), "https://site.test/b?x=1"));
}

// The cases cover the standard syntax. "*." needs at least one host label and "{*.}?" makes it
// optional. ":id" takes one segment, and "?", "*" and "+" give zero-or-one, any and one-or-more.
// Percent-encoding and dot segments in the pattern are normalized like the URL.
TEST(UrlPattern, Matching)
{
    struct Case {
        const char* pattern;
        const char* url;
        bool matches;
    };
    // In the lazy cases on "/a-b-c", [a-z\-]+? first takes "a" and \w+ fails on "b-c", so v grows
    // to "a-b" and w takes "c". With [a-z]+? v cannot cross "-", so the match fails.
    const Case cases[] {
        { "https://*.site.test/*", "https://a.site.test/x", true },
        { "https://*.site.test/*", "https://a.b.site.test/x", true },
        { "https://*.site.test/*", "https://site.test/x", false },
        { "https://{*.}?site.test/*", "https://site.test/x", true },
        { "https://site.test/books/:id", "https://site.test/books/12", true },
        { "https://site.test/books/:id", "https://site.test/books/12/pages", false },
        { "https://site.test/books/:id?", "https://site.test/books", true },
        { "https://site.test/books/:rest*", "https://site.test/books/a/b/c", true },
        { "https://site.test/books/:rest+", "https://site.test/books", false },
        { "http{s}?://site.test/*", "http://site.test/", true },
        { "http{s}?://site.test/*", "ftp://site.test/", false },
        { "https://site.test:8080/*", "https://site.test:8080/", true },
        { "https://site.test:8080/*", "https://site.test/", false },
        { "https://site.test/caf%C3%A9", "https://site.test/café", true },
        { "https://site.test/a/../b", "https://site.test/b", true },
        { "data\\:*", "data:text/plain,hello", true },
        // Custom regular expressions.
        { "https://site.test/books/:id(\\d+)", "https://site.test/books/42", true },
        { "https://site.test/books/:id(\\d+)", "https://site.test/books/4a", false },
        { "https://site.test/(en|fr)/*", "https://site.test/fr/x", true },
        { "https://site.test/(en|fr)/*", "https://site.test/de/x", false },
        { "https://(www\\.)?site.test/*", "https://site.test/", true },
        { "https://(www\\.)?site.test/*", "https://www.site.test/", true },
        { "https://(www\\.)?site.test/*", "https://wwwxsite.test/", false },
        { "https://site.test/:v([a-c]{2,3})", "https://site.test/abc", true },
        { "https://site.test/:v([a-c]{2,3})", "https://site.test/abcd", false },
        { "https://site.test/:v([a-z\\-]+?)-:w(\\w+)", "https://site.test/a-b-c", true },
        { "https://site.test/:v([a-z]+?)-:w(\\w+)", "https://site.test/a-b-c", false },
        { "https://site.test/(\\bx\\b.*)", "https://site.test/x-y", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " / " + c.url);
        auto compiled = platform::compile_url_pattern(c.pattern);
        ASSERT_TRUE(compiled) << compiled.error().message;
        EXPECT_EQ(test(*compiled.value(), c.url), c.matches);
    }
}

// Each text must be refused outright rather than compile into a pattern that matches something
// else. The cases span unsupported regular-expression features, invalid expressions, duplicate or
// unclosed names and groups, bad hosts and ports, and a relative pattern without a base.
TEST(UrlPattern, SyntaxThatIsNotSupportedOrInvalidFailsToCompile)
{
    const char* texts[] {
        "https://site.test/:id((?<digits>\\d+))", // named groups: not supported
        "https://site.test/((?=a)a)", // lookahead: not supported
        "https://site.test/([[a-z]--[x]])", // class set operations: not supported
        "https://site.test/(\\p{L}+)", // property escapes: not supported
        "https://site.test/(a**)", // invalid expressions
        "https://site.test/(\\a)",
        "https://site.test/([-a])",
        "https://site.test/(a{2,1})",
        "https://site.test/([^/]+)", // "/" must be escaped inside a class
        "https://site.test/:id(",
        "https://site.test/:a/:a", // duplicate name
        "https://site.test/{foo",
        "https://site.te st/",
        "https://site.test:99999/",
        "/relative/*", // no base URL
        "https://site.test/\xff",
    };
    for (const char* text : texts)
        EXPECT_FALSE(platform::compile_url_pattern(text)) << text;
}

// 1000 segments match on the test's own thread, while 100000 exceed the depth the matcher will
// follow and give no match. A single segment of a million letters matches or fails on its content
// alone, so length within one segment is not bounded the way depth is.
TEST(UrlPattern, LongInputsNeitherOverflowTheStackNorMatchWrongly)
{
    auto segments = platform::compile_url_pattern("https://site.test/:rest*");
    auto letters = platform::compile_url_pattern("https://site.test/:word([a-z]+)");
    ASSERT_TRUE(segments && letters);
    std::string many;
    for (int i = 0; i < 1000; ++i)
        many += "/a";
    EXPECT_TRUE(test(*segments.value(), "https://site.test" + many));
    std::string huge;
    for (int i = 0; i < 100000; ++i)
        huge += "/a";
    // Too deep to follow: counted as no match, never as a match.
    EXPECT_FALSE(test(*segments.value(), "https://site.test" + huge));
    EXPECT_TRUE(test(*letters.value(), "https://site.test/" + std::string(1000000, 'q')));
    EXPECT_FALSE(test(*letters.value(), "https://site.test/" + std::string(1000000, 'q') + "1"));
}

std::string url_of_segments(int count)
{
    std::string url = "https://site.test";
    for (int i = 0; i < count; ++i)
        url += "/a";
    return url;
}

// How a child process that tested a URL ended: "match" (status 0),
// "no match" (status 1), or what went wrong.
std::string outcome_of_child(pid_t child)
{
    // waitpid blocks until this child ends; any other return counts as a lost child.
    int status = 0;
    if (::waitpid(child, &status, 0) != child)
        return "lost the child";
    if (WIFSIGNALED(status))
        return std::string("ended by signal ") + strsignal(WTERMSIG(status));
    // Statuses above 1 are setup failures in the child, such as 3 or 4, and are shown as they are
    // rather than as a match result.
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1)
        return "exited with status " + std::to_string(WEXITSTATUS(status));
    return WEXITSTATUS(status) ? "no match" : "match";
}

constexpr const char* match = "match";
constexpr const char* no_match = "no match";

// How deep a match may go depends on the stack of the thread that asks, not
// on a fixed count tuned for one build type; but never past that stack's end,
// and never deeper than a fixed bound however large the stack. A stack that
// is all reserve answers no match to anything the matcher has to follow.
// Each case runs in a child process, so that an overflow fails that case
// alone.
TEST(UrlPattern, LongInputsOnThreadsOfEveryStackSizeDoNotMatchInsteadOfOverflowing)
{
    // Per the table, 128 and 256 KiB stacks give no match even for 3 segments, and 512 KiB matches
    // 3 but not 20000. 8192 KiB matches 1000, and even 65536 KiB refuses 20000, the fixed bound.
    struct Case {
        size_t stack_kib;
        int segments;
        const char* expected;
    };
    const Case cases[] {
        { 128, 3, no_match },
        { 128, 20000, no_match },
        { 192, 20000, no_match },
        { 256, 3, no_match },
        { 256, 20000, no_match },
        { 512, 3, match },
        { 512, 20000, no_match },
        { 8192, 1000, match },
        { 8192, 20000, no_match },
        { 65536, 20000, no_match },
    };
    auto segments = platform::compile_url_pattern("https://site.test/:rest*");
    ASSERT_TRUE(segments);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.segments << " segments on a thread of " << c.stack_kib << " KiB");
        // Everything the thread needs is built before fork, so the child works on its own copy of
        // the pattern and URL.
        struct Run {
            const platform::UrlPattern* pattern;
            std::string url;
            bool matched { false };
        } run { segments.value().get(), url_of_segments(c.segments) };
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            pthread_attr_t attributes;
            pthread_attr_init(&attributes);
            // Exit codes 3 and 4 mark a stack size or thread that the system refused, which
            // outcome_of_child reports as a status.
            if (pthread_attr_setstacksize(&attributes, c.stack_kib * 1024) != 0)
                ::_exit(3);
            pthread_t thread;
            auto body = [](void* data) -> void* {
                auto* run = static_cast<Run*>(data);
                auto parsed = platform::Url::parse(run->url);
                // The thread writes matched before pthread_join returns, so the child reads it
                // only after the join.
                run->matched = parsed && run->pattern->test(*parsed);
                return nullptr;
            };
            if (pthread_create(&thread, &attributes, body, &run) != 0)
                ::_exit(4);
            // _exit after the join skips the atexit handlers and static destructors that the child
            // shares with the test process.
            pthread_join(thread, nullptr);
            ::_exit(run.matched ? 0 : 1);
        }
        EXPECT_EQ(outcome_of_child(child), c.expected);
    }
}

// The main thread's stack is as large as the limit it was started with, or
// has no end at all; the answer for a long input is the same either way.
TEST(UrlPattern, LongInputsOnTheMainThreadUnderEveryStackLimitDoNotMatchInsteadOfOverflowing)
{
    // The hard limit of the test's own process bounds which limits a child may set. Cases above
    // it, or unlimited under a finite hard limit, are skipped and named at the end.
    rlimit current {};
    ASSERT_EQ(::getrlimit(RLIMIT_STACK, &current), 0);
    struct Case {
        rlim_t limit;
        int segments;
        const char* expected;
    };
    constexpr rlim_t kib = 1024;
    const Case cases[] {
        { 256 * kib, 3, no_match },
        { 256 * kib, 20000, no_match },
        { 512 * kib, 20000, no_match },
        { 8192 * kib, 1000, match },
        { 8192 * kib, 20000, no_match },
        { RLIM_INFINITY, 1000, match },
        { RLIM_INFINITY, 20000, no_match },
        { RLIM_INFINITY, 100000, no_match },
    };
    std::string skipped;
    for (const Case& c : cases) {
        std::string limit_text = c.limit == RLIM_INFINITY ? std::string("unlimited") : std::to_string(c.limit / kib) + " KiB";
        SCOPED_TRACE(testing::Message() << c.segments << " segments under a stack limit of " << limit_text);
        if (current.rlim_max != RLIM_INFINITY && (c.limit == RLIM_INFINITY || c.limit > current.rlim_max)) {
            skipped += " " + limit_text;
            continue;
        }
        std::string count = std::to_string(c.segments);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Only the soft limit changes; the hard limit stays as inherited, so setrlimit needs
            // no privilege.
            rlimit limit { c.limit, current.rlim_max };
            if (::setrlimit(RLIMIT_STACK, &limit) != 0)
                ::_exit(3);
            // The kernel lays out a new program's stack for the limit it
            // starts with, so the probe is a program of its own.
            const char* probe = URL_PATTERN_STACK_PROBE;
            ::execl(probe, probe, count.c_str(), static_cast<char*>(nullptr));
            ::_exit(4);
        }
        // The probe takes the segment count as its only argument and exits 0 or 1 like the threads
        // above; a failed execl leaves exit code 4.
        EXPECT_EQ(outcome_of_child(child), c.expected);
    }
    // All runnable cases have run by now; the skip only marks that some limits could not be tried.
    if (!skipped.empty())
        GTEST_SKIP() << "the hard stack limit rules out the cases of" << skipped;
}

TEST(UrlPattern, ManyWildcardsInARowEndOnInputsTheyDoNotMatch)
{
    // Each "*" may take any length, so a failing match would otherwise try
    // every way of splitting the input among them.
    auto wildcards = platform::compile_url_pattern("https://site.test/" + std::string(30, '*') + "x");
    ASSERT_TRUE(wildcards);
    // 200 letters with no "x" must be refused in reasonable time, and a short input ending in "x"
    // must still match.
    EXPECT_FALSE(test(*wildcards.value(), "https://site.test/" + std::string(200, 'a')));
    EXPECT_TRUE(test(*wildcards.value(), "https://site.test/abcx"));
}

// exec gives one result per component, indexed protocol 0 through hash 7, so [3] is hostname and
// [5] is pathname. Groups keep pattern order, with the unnamed "*" named "0", and an input that is
// not a URL gives no result.
TEST(UrlPattern, ExecGivesGroups)
{
    auto compiled = platform::StandardUrlPattern::compile("https://:sub.site.test/books/:id/*", std::nullopt);
    ASSERT_TRUE(compiled) << compiled.error().message;
    auto result = compiled.value()->exec("https://shop.site.test/books/42/pages/7");
    ASSERT_TRUE(result);
    EXPECT_EQ((*result)[3].groups, (std::vector<std::pair<std::string, std::optional<std::string>>> { { "sub", "shop" } }));
    EXPECT_EQ((*result)[5].groups, (std::vector<std::pair<std::string, std::optional<std::string>>> { { "id", "42" }, { "0", "pages/7" } }));
    // component_pattern returns the pathname part, here unchanged from the pattern text.
    EXPECT_EQ(compiled.value()->component_pattern(5), "/books/:id/*");
    EXPECT_FALSE(compiled.value()->exec("not a url"));
}

} // namespace
