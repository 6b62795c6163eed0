/*
 * Tests the local-scheme handler, which turns a request URL into a response from an asset table.
 * `local_request_path` cuts a URL down to the path that gets looked up. `serve_local_request`
 * looks that path up with fallbacks and returns a status, two headers and a body. The first test
 * uses the program's embedded table, where every request, however odd, ends with the splash page's
 * body while the Content-Type varies with the request. Fixture tables then pin the fallback order,
 * the UTF-8 repair of ".html" bodies, and the 500 answer when not even the splash page can be
 * served.
 */
#include "fixtures.h"

#include "platform/local_scheme.h"
#include "web/asset_table.h"

#include <gtest/gtest.h>

namespace {

using fixtures::text;

// Passed as the allowed origin and expected back verbatim in Access-Control-Allow-Origin; the
// fallback-order test passes another origin to show that the header echoes this argument and not
// the request URL.
constexpr std::string_view localOrigin = "app://localhost";

// One row per request; the first test leaves `body` empty and compares against `splashPage()`
// instead.
struct Expectation {
    std::string url;
    uint16_t status;
    std::string contentType;
    std::string body; // for the program's own table: "splash" stands for the page
};

// The body that every case of the first test must equal, read straight from a fresh embedded table
// under "/index.html".
std::string splashPage()
{
    return text(vornik::make_embedded_asset_table().lookup("/index.html").value());
}

// Headers must come in this order and number: the allowed origin first, then the content type. An
// `ASSERT` here returns only from this helper, so the calling loop still checks the status and
// body.
void expectHeaders(const platform::LocalSchemeResponse& response, std::string_view contentType, std::string_view origin)
{
    ASSERT_EQ(response.headers.size(), 2u);
    EXPECT_EQ(response.headers[0], (std::pair<std::string, std::string> { "Access-Control-Allow-Origin", std::string(origin) }));
    EXPECT_EQ(response.headers[1], (std::pair<std::string, std::string> { "Content-Type", std::string(contentType) }));
}

// Whatever the program's window asks of the local scheme, it gets the splash
// page: the labels follow the requested path.
TEST(LocalScheme, EveryLocalPathGetsTheSplashPage)
{
    // One table serves all cases; `splashPage()` builds its own, so both must hold the same page.
    auto table = vornik::make_embedded_asset_table();
    const std::string splash = splashPage();
    // A 100000-byte path shows there is no length cut-off; with ".css" appended, the extension is
    // still found at the very end.
    const std::string longPath(100000, 'a');
    // The query and fragment are dropped before the extension is read, so "missing.css?v=2.js" is
    // CSS. A trailing "/" is trimmed, so "data.json/" is JSON. Because the host is matched as a
    // prefix, "localhost.evil/x.css" leaves the path ".evil/x.css", which ends in ".css".
    const Expectation cases[] = {
        { "app://localhost/index.html", 200, "text/html", "" },
        { "app://localhost", 200, "text/html", "" },
        { "app://localhost/", 200, "text/html", "" },
        { "app://localhost/index.html?t=1#top", 200, "text/html", "" },
        { "app://localhost/?index.css", 200, "text/html", "" },
        { "app://localhost#x.css", 200, "text/html", "" },
        { "app://localhost/settings/profile", 200, "text/html", "" }, // no extension: the page's own signature
        { "app://localhost/missing.css", 200, "text/css", "" },
        { "app://localhost/missing.css?v=2.js", 200, "text/css", "" },
        { "app://localhost/app.JS", 200, "text/javascript", "" },
        { "app://localhost/data.json/", 200, "application/json", "" },
        { "app://localhost/picture.png", 200, "text/html", "" },
        { "app://localhost/doc.bin", 200, "text/html", "" }, // the page's signature beats the extension
        // Hostile and odd requests: still the splash page, never anything else.
        { "app://localhost/%zz%", 200, "text/html", "" },
        { "app://localhost/%00", 200, "text/html", "" },
        { "app://localhost/%00.css", 200, "text/css", "" },
        { "app://localhost/../../etc/passwd", 200, "text/html", "" },
        { "app://localhost/%2e%2e/%2e%2e/etc/passwd", 200, "text/html", "" },
        { "app://localhost/%C0%AF%FF.css", 200, "text/css", "" },
        { "app://localhost//index.html", 200, "text/html", "" },
        { "app://localhost///", 200, "text/html", "" },
        { "app://localhost/" + longPath, 200, "text/html", "" },
        { "app://localhost/" + longPath + ".css", 200, "text/css", "" },
        { "", 200, "text/html", "" },
        { "APP://LOCALHOST/x.css", 200, "text/html", "" }, // not the local origin: no path
        { "https://example.com/x.css", 200, "text/html", "" },
        { "file:///etc/passwd", 200, "text/html", "" },
        { "app-bridge://localhost/x.css", 200, "text/html", "" },
        { "app://localhost.evil/x.css", 200, "text/css", "" },
    };
    for (const Expectation& c : cases) {
        // The trace is capped at 80 characters so the long-path cases do not flood failure output.
        SCOPED_TRACE(c.url.substr(0, 80));
        auto response = platform::serve_local_request(c.url, table, "app", localOrigin);
        EXPECT_EQ(response.status, c.status);
        expectHeaders(response, c.contentType, localOrigin);
        // Compared with `EXPECT_TRUE` so that a mismatch does not print both full page bodies.
        EXPECT_TRUE(text(response.body) == splash);
    }
}

// An empty path becomes "index.html". One leading "/" and any trailing "/" are trimmed before
// percent-decoding, and the decoded bytes are then repaired as UTF-8.
TEST(LocalScheme, RequestPathIsDecodedAndTrimmed)
{
    const std::pair<std::string, std::string> cases[] = {
        { "app://localhost", "index.html" },
        { "app://localhost/", "index.html" },
        { "app://localhost//", "" }, // emptiness is judged before the leading "/" goes
        { "app://localhost/a/b/", "a/b" },
        { "app://localhost//a", "/a" },
        { "app://localhost/a%20b?c#d", "a b" },
        { "app://localhost/%D9%81%D9%88", "\xD9\x81\xD9\x88" },
        { "app://localhost/%FF%2F", "\xEF\xBF\xBD/" },
        { "app://localhost/%2F", "/" }, // decoded after trimming
        { "app://localhost/%zz", "%zz" },
        { "app://localhostx", "x" },
        { "https://localhost/a", "index.html" },
    };
    for (const auto& [url, path] : cases)
        EXPECT_EQ(platform::local_request_path(url, "app"), path) << url;
    // The scheme argument decides what counts as local: the same URL gives "a.css" under "custom"
    // and the default under "app".
    EXPECT_EQ(platform::local_request_path("custom://localhost/a.css", "custom"), "a.css");
    EXPECT_EQ(platform::local_request_path("app://localhost/a.css", "custom"), "index.html");
}

// A table with more files shows the fallback order and the ".html" repair.
TEST(LocalScheme, LooksUpThePathThenHtmlThenIndexThenTheSplash)
{
    // Bodies are Brotli-compressed as the table stores them. "/cut.css" holds a single byte that
    // the cut.css case expects to fail decompression; "/broken.html" decompresses to invalid
    // UTF-8.
    fixtures::Table files({
        { "/index.html", fixtures::brotli("<!doctype html>home") },
        { "/about.html", fixtures::brotli("<!doctype html>about") },
        { "/docs/index.html", fixtures::brotli("<!doctype html>docs") },
        { "/style.css", fixtures::brotli("p{}") },
        { "/broken.html", fixtures::brotli("<p>\xFF\xD9\x81</p>") },
        { "/raw.dat", fixtures::brotli("\x89PNG\r\n\x1A\n\xFF") },
        { "/cut.css", { 0x1b } },
    });
    auto table = files.table();
    // Traces: "/about" misses, then "about.html" hits. "/docs" misses, "docs.html" misses, then
    // "docs/index.html" hits. "/style" misses all three forms and gets the splash page.
    // "%73tyle.css" decodes to "style.css". "/broken" resolves to an ".html" file, so its stray FF
    // byte becomes U+FFFD while the valid D9 81 pair stays.
    const Expectation cases[] = {
        { "app://localhost/about", 200, "text/html", "<!doctype html>about" },
        { "app://localhost/about/", 200, "text/html", "<!doctype html>about" },
        { "app://localhost/about.html", 200, "text/html", "<!doctype html>about" },
        { "app://localhost/docs", 200, "text/html", "<!doctype html>docs" },
        { "app://localhost/docs/", 200, "text/html", "<!doctype html>docs" },
        { "app://localhost/docs/index.html", 200, "text/html", "<!doctype html>docs" },
        { "app://localhost/style.css", 200, "text/css", "p{}" },
        { "app://localhost//style.css", 200, "text/css", "p{}" },
        { "app://localhost/%73tyle.css", 200, "text/css", "p{}" },
        { "app://localhost/style", 200, "text/html", "<!doctype html>home" },
        { "app://localhost/broken", 200, "text/html", "<p>\xEF\xBF\xBD\xD9\x81</p>" },
        { "app://localhost/raw.dat", 200, "image/png", "\x89PNG\r\n\x1A\n\xFF" }, // not ".html": bytes untouched
        { "app://localhost/cut.css", 200, "text/css", "<!doctype html>home" }, // undecodable: next fallback
    };
    for (const Expectation& c : cases) {
        SCOPED_TRACE(c.url);
        // A non-default origin with a port shows that Access-Control-Allow-Origin repeats this
        // argument exactly.
        auto response = platform::serve_local_request(c.url, table, "app", "https://example.test:8443");
        EXPECT_EQ(response.status, c.status);
        expectHeaders(response, c.contentType, "https://example.test:8443");
        EXPECT_EQ(text(response.body), c.body);
    }
}

// The "/index.html" entry cannot be decompressed, so the last fallback fails too. Each miss is
// then a 500 with a text/plain body of "asset not found: " plus the decoded, repaired path,
// without its query.
TEST(LocalScheme, WithoutTheSplashPageMissesAre500)
{
    fixtures::Table files({ { "/only.css", fixtures::brotli("p{}") }, { "/index.html", { 0x1b } } });
    auto table = files.table();
    // "asset not found: " is 17 bytes, so the "%00" case expects 18, keeping the decoded NUL byte.
    // "%D9%81%FF?x" keeps the valid pair, turns FF into U+FFFD and drops "?x".
    const std::pair<std::string, std::string> cases[] = {
        { "app://localhost/missing.css", "asset not found: missing.css" },
        { "app://localhost/", "asset not found: index.html" },
        { "app://localhost/%D9%81%FF?x", "asset not found: \xD9\x81\xEF\xBF\xBD" },
        { "app://localhost/%00", std::string("asset not found: \0", 18) },
    };
    for (const auto& [url, body] : cases) {
        SCOPED_TRACE(url);
        auto response = platform::serve_local_request(url, table, "app", localOrigin);
        EXPECT_EQ(response.status, 500);
        expectHeaders(response, "text/plain", localOrigin);
        EXPECT_EQ(text(response.body), body);
    }
    // A file that exists is still served with 200 even though the splash page is broken.
    auto found = platform::serve_local_request("app://localhost/only.css", table, "app", localOrigin);
    EXPECT_EQ(found.status, 200);
}

} // namespace
