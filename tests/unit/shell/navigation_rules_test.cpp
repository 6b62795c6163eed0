/*
 * Tables of addresses check the navigation rules. is_allowed_url decides which pages the main
 * window may load, and main_navigation_policy returns that verdict while passing refused addresses
 * to the application's link opener. is_google_host recognises the sign-in and video hosts.
 * buddy_navigation_policy keeps the companion on its own page, forwards allowed pages to the main
 * window and hands the rest to the opener. Each address is parsed first, so the parsed host
 * decides rather than the raw text, and fake windows and a fake opener record what each policy
 * did.
 */
#include "constants.h"
#include "navigation_rules.h"
#include "test_support.h"

#include <cctype>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace vornik {
namespace {

using test::url;

const std::string home(HOME_HOST);

// HOME_HOST with its first letter in the full-width form (U+FF41..), which
// the host parser's IDNA mapping folds back to ASCII.
std::string full_width_home()
{
    std::string text = home;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] >= 'a' && text[i] <= 'z') {
            // Worked through for 'a': code point 0xFF41 gives the three UTF-8 bytes 0xEF, 0xBD,
            // 0x81. Every full-width lowercase letter lies between U+0800 and U+FFFF, so three
            // bytes always suffice. Only the first lowercase letter changes, and a host without
            // one comes back unchanged.
            unsigned code_point = 0xFF41 + (text[i] - 'a');
            std::string encoded {
                static_cast<char>(0xE0 | (code_point >> 12)),
                static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)),
                static_cast<char>(0x80 | (code_point & 0x3F)),
            };
            return text.substr(0, i) + encoded + text.substr(i + 1);
        }
    }
    return text;
}

// Turns "a.b" into "a%2Eb", so the table can show that a host with percent-encoded dots still
// matches the home host after parsing.
std::string with_dots_percent_encoded(std::string text)
{
    std::string encoded;
    for (char c : text)
        encoded += c == '.' ? std::string("%2E") : std::string(1, c);
    return encoded;
}

std::string upper_case(std::string text)
{
    for (auto& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

struct MainCase {
    std::string address;
    bool allowed;
    bool opened_outside; // when refused
};

// Names each case by its address in test listings.
void PrintTo(const MainCase& test_case, std::ostream* out) { *out << test_case.address; }

class MainNavigation : public ::testing::TestWithParam<MainCase> { };

TEST_P(MainNavigation, AllowsOrHandsToTheSystem)
{
    // Each case gets a fresh fake application, so the opener's record holds only this navigation.
    auto& test_case = GetParam();
    platform::testing::FakeApplication app;
    auto parsed = url(test_case.address);

    // Both functions must agree: the policy returns exactly the allow-list verdict, adding only
    // the side effect of opening refused addresses.
    EXPECT_EQ(is_allowed_url(parsed), test_case.allowed) << parsed.href();
    EXPECT_EQ(main_navigation_policy(app, parsed), test_case.allowed) << parsed.href();

    std::vector<std::string> expected_opened;
    // Every refused row in this table sets opened_outside, so each refused address is expected to
    // reach the opener exactly once.
    if (!test_case.allowed && test_case.opened_outside)
        expected_opened.emplace_back(parsed.href());
    EXPECT_EQ(app.fake_opener().opened(), expected_opened);
}

// The home host and any of its subdomains pass on http or https at any port, while "evil" glued in
// front, an appended domain or a trailing dot do not. Userinfo before "@" and backslashes, which
// parsing treats as path separators, leave evil.test as the host. A tab, a newline,
// percent-encoded dots, a full-width letter and capitals all normalise back to the home host.
// Loopback addresses are refused, including the hexadecimal 0x7f.1 form.
INSTANTIATE_TEST_SUITE_P(Table, MainNavigation, ::testing::ValuesIn(std::vector<MainCase> {
    // The home host: any scheme of the web, port and path.
    { "https://" + home + "/login", true, false },
    { "http://" + home + "/", true, false },
    { "https://" + home + ":8443/a/b?c=d#e", true, false },
    { "https://app." + home + "/", true, false },
    { "https://a.b." + home + "/x", true, false },
    // Glued or appended names are other sites.
    { "https://evil" + home + "/", false, true },
    { "https://" + home + ".evil.test/", false, true },
    { "https://" + home + "./", false, true },
    // Documents without a site.
    { "about:blank", true, false },
    { "data:text/html,<p>hi</p>", true, false },
    { "blob:https://" + home + "/0b7a1c2e", true, false },
    { std::string(LOCAL_SCHEME) + "://localhost/index.html", true, false },
    { "http://" + std::string(LOCAL_ASSET_HOST) + "/index.html", true, false },
    // Other schemes are refused and handed to the link-opening facility:
    // mail and phone links go to their applications, and the facility's own
    // scheme check drops the rest before anything starts.
    { "mailto:someone@example.org", false, true },
    { "tel:+15551234", false, true },
    { "ftp://" + home + "/", false, true },
    { "file:///etc/passwd", false, true },
    { "javascript:alert(1)", false, true },
    { "vornik-evil://run", false, true },
    // Google and YouTube.
    { "https://accounts.google.com/signin", true, false },
    { "https://accounts.youtube.com/", true, false },
    { "https://oauth2.googleapis.com/token", true, false },
    { "https://google.com/", true, false },
    { "https://www.google.com/", true, false },
    { "https://google.de/", true, false },
    { "https://www.google.co.uk/", true, false },
    { "https://fonts.gstatic.com/s/x.woff2", true, false },
    { "https://lh3.googleusercontent.com/a", true, false },
    { "https://www.googleapis.com/", true, false },
    { "https://youtube.com/", true, false },
    { "https://m.youtube.com/watch", true, false },
    { "https://googleapis.com/", false, true },
    { "https://gstatic.com/", false, true },
    { "https://googleusercontent.com/", false, true },
    { "https://notgoogle.com/", false, true },
    { "https://notyoutube.com/", false, true },
    { "https://googlex.com/", false, true },
    { "https://example.org/", false, true },
    // Hostile spellings: the parsed host decides.
    { "https://" + home + "@evil.test/", false, true },
    { "https://" + home + ":secret@evil.test/", false, true },
    { "https://evil.test\\@" + home + "/", false, true },
    { "https://evil.test\\" + home + "/", false, true },
    { "https://" + home.substr(0, 1) + "\t" + home.substr(1) + "/", true, false },
    { "https://" + home.substr(0, 1) + "\n" + home.substr(1) + "/", true, false },
    { "https://" + with_dots_percent_encoded(home) + "/", true, false },
    { "https://" + full_width_home() + "/", true, false },
    { "HTTPS://" + upper_case(home) + "/Login", true, false },
    { "https://evil.test/" + home, false, true },
    { "https://evil.test/?u=https://" + home, false, true },
    { "http://127.0.0.1/", false, true },
    { "http://[::1]:8080/", false, true },
    { "http://0x7f.1/", false, true },
}));

TEST(GoogleHost, Rules)
{
    struct Case {
        std::string_view host;
        bool google;
    };
    // Google accepts any country ending, such as "google.fr" or "google.com.br", with or without a
    // subdomain. googleapis, gstatic and googleusercontent count only with a subdomain, and
    // youtube.com counts bare or with one. Glued prefixes, appended domains, the empty host and a
    // bare label fail, while the single trailing dot of "google." still matches.
    for (auto [host, google] : std::vector<Case> {
             { "google.com", true },
             { "mail.google.com", true },
             { "google.fr", true },
             { "google.com.br", true },
             { "www.google.co.jp", true },
             { "x.googleapis.com", true },
             { "x.gstatic.com", true },
             { "x.googleusercontent.com", true },
             { "youtube.com", true },
             { "www.youtube.com", true },
             { "", false },
             { "google", false },
             { ".google", false },
             { "google.", true },
             { "googleapis.com", false },
             { "gstatic.com", false },
             { "googleusercontent.com", false },
             { "mygoogle.com", false },
             { "www.googlex.com", false },
             { "evilyoutube.com", false },
             { "youtube.com.evil.test", false },
         }) {
        EXPECT_EQ(is_google_host(host), google) << host;
    }
}

struct BuddyCase {
    std::string address;
    bool allowed;
    bool to_main; // navigated in the main window, which is shown
    bool opened_outside;
};

void PrintTo(const BuddyCase& test_case, std::ostream* out) { *out << test_case.address; }

class BuddyNavigation : public ::testing::TestWithParam<BuddyCase> { };

TEST_P(BuddyNavigation, KeepsItsPageAndHandsOnTheRest)
{
    auto& test_case = GetParam();
    // The main window starts hidden and minimised. A forwarded page must therefore show, focus and
    // restore it, while an untouched window stays hidden and minimised.
    platform::testing::FakeApplication app;
    platform::WindowSettings settings;
    settings.label = "main";
    settings.visible = false;
    ASSERT_TRUE(app.create_window(std::move(settings)));
    auto* main = app.fake_window("main");
    main->set_minimized(true);
    auto parsed = url(test_case.address);

    // The policy returns true only for loads the companion keeps itself; forwarded and externally
    // opened addresses both return false.
    EXPECT_EQ(buddy_navigation_policy(app, parsed), test_case.allowed) << parsed.href();

    std::vector<std::string> expected_navigations;
    if (test_case.to_main)
        expected_navigations.emplace_back(parsed.href());
    EXPECT_EQ(main->navigations(), expected_navigations);
    EXPECT_EQ(main->visible(), test_case.to_main);
    EXPECT_EQ(main->focused(), test_case.to_main);
    EXPECT_EQ(main->minimized(), !test_case.to_main);

    std::vector<std::string> expected_opened;
    if (test_case.opened_outside)
        expected_opened.emplace_back(parsed.href());
    EXPECT_EQ(app.fake_opener().opened(), expected_opened);
}

// The companion keeps its own page on the home host with any scheme (wss included), any query or
// fragment, and documents without a site. Some home-host addresses are refused with no side effect
// at all: login with a query, welcome, waitlist, and ftp to login. Case or trailing-slash variants
// of the companion path, other allowed pages and subdomains go to the main window. Everything else
// goes to the opener.
INSTANTIATE_TEST_SUITE_P(Table, BuddyNavigation, ::testing::ValuesIn(std::vector<BuddyCase> {
    { "https://" + home + "/buddy-float", true, false, false },
    { "https://" + home + "/buddy-float?off=1", true, false, false },
    { "https://" + home + "/buddy-float#x", true, false, false },
    { "http://" + home + ":8080/buddy-float", true, false, false },
    { "wss://" + home + "/buddy-float", true, false, false },
    { "about:blank", true, false, false },
    { "data:text/plain,x", true, false, false },
    { "blob:https://" + home + "/0b7a1c2e", true, false, false },
    { std::string(LOCAL_SCHEME) + "://localhost/index.html", true, false, false },
    // Refused in place, with nothing else happening.
    { "https://" + home + "/login?next=x", false, false, false },
    { "https://" + home + "/welcome", false, false, false },
    { "https://" + home + "/waitlist", false, false, false },
    { "ftp://" + home + "/login", false, false, false },
    // Pages of the allow-list go to the main window.
    { "https://" + home + "/buddy-float/", false, true, false },
    { "https://" + home + "/Buddy-float", false, true, false },
    { "https://" + home + "/buddy-float/x", false, true, false },
    { "https://" + home + "/Login", false, true, false },
    { "https://" + home + "/projects", false, true, false },
    { "https://sub." + home + "/buddy-float", false, true, false },
    { "https://sub." + home + "/login", false, true, false },
    { "https://accounts.google.com/signin", false, true, false },
    // Everything else goes to the system's default handler, when it may.
    { "https://example.org/", false, false, true },
    { "https://evil" + home + "/buddy-float", false, false, true },
    { "mailto:someone@example.org", false, false, true },
    { "ftp://" + home + "/other", false, false, true },
    { "file:///etc/passwd", false, false, true },
}));

TEST(BuddyNavigation, WithoutMainWindowAnAllowedPageIsRefusedQuietly)
{
    platform::testing::FakeApplication app;
    // With no window labelled "main" the forward cannot happen. Nothing is opened in its place and
    // no window is created.
    EXPECT_FALSE(buddy_navigation_policy(app, url("https://" + home + "/projects")));
    EXPECT_TRUE(app.fake_opener().opened().empty());
    EXPECT_TRUE(app.windows().empty());
}

TEST(BuddyNavigation, FailuresOfTheMainWindowAreDropped)
{
    platform::testing::FakeApplication app;
    platform::WindowSettings settings;
    settings.label = "main";
    settings.visible = false;
    ASSERT_TRUE(app.create_window(std::move(settings)));
    // Navigate and unminimise fail on the fake, yet showing and focusing still happen. Each step's
    // error is dropped without aborting the steps after it.
    app.fail("main.navigate", "gone");
    app.fail("main.unminimize", "gone");

    EXPECT_FALSE(buddy_navigation_policy(app, url("https://" + home + "/projects")));
    EXPECT_TRUE(app.fake_window("main")->visible());
    EXPECT_TRUE(app.fake_window("main")->focused());
}

TEST(MainNavigation, OpenerFailureIsDropped)
{
    platform::testing::FakeApplication app;
    app.fail("opener.open_url", "no handler");
    EXPECT_FALSE(main_navigation_policy(app, url("https://example.org/")));
    // The journal shows the opener was called once with the refused address before its failure was
    // discarded. The policy still returns false.
    EXPECT_EQ(app.journal(), std::vector<std::string> { "opener.open_url https://example.org/" });
}

} // namespace
} // namespace vornik
