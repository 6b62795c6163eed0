/*
 * Decides by scheme and host which URLs each window loads. is_allowed_url admits http and https
 * only on the home host and its subdomains, the local asset host and the Google hosts, and it also
 * admits the local document schemes. The two policies return true to let a navigation proceed, or
 * false after sending it elsewhere.
 */
#include "navigation_rules.h"

#include "constants.h"
#include "window_handlers.h"

#include <algorithm>

namespace vornik {

namespace {

// "host ends with '.' + domain", without building the suffix.
bool is_subdomain_of(std::string_view host, std::string_view domain)
{
    // The size test leaves out the bare domain: "mail.google.com" matches "google.com" because the
    // byte before the suffix is '.', while "notgoogle.com" does not.
    return host.size() > domain.size()
        && host.ends_with(domain)
        && host[host.size() - domain.size() - 1] == '.';
}

// "host contains '.' + label + '.'" anywhere.
bool contains_dotted_label(std::string_view host, std::string_view label)
{
    for (size_t at = host.find(label, 1); at != std::string_view::npos; at = host.find(label, at + 1)) {
        size_t end = at + label.size();
        if (host[at - 1] == '.' && end < host.size() && host[end] == '.')
            return true;
    }
    return false;
}

bool is_allowed_host(std::string_view host)
{
    if (host == HOME_HOST || is_subdomain_of(host, HOME_HOST))
        return true;
    if (host == LOCAL_ASSET_HOST)
        return true;
    if (std::find(GOOGLE_SIGN_IN_HOSTS.begin(), GOOGLE_SIGN_IN_HOSTS.end(), host) != GOOGLE_SIGN_IN_HOSTS.end())
        return true;
    return is_google_host(host);
}

bool is_local_document_scheme(std::string_view scheme)
{
    return scheme == "blob" || scheme == "data" || scheme == LOCAL_SCHEME || scheme == "about";
}

// The link-opening facility decides which schemes reach the system's opener.
void open_externally(platform::Application& app, const platform::Url& url)
{
    (void)app.opener().open_url(url.href());
}

} // namespace

bool is_google_host(std::string_view host)
{
    return host == GOOGLE_DOMAIN
        || is_subdomain_of(host, GOOGLE_DOMAIN)
        || (host.size() > GOOGLE_NAME_LABEL.size() && host.starts_with(GOOGLE_NAME_LABEL) && host[GOOGLE_NAME_LABEL.size()] == '.')
        || contains_dotted_label(host, GOOGLE_NAME_LABEL)
        || is_subdomain_of(host, GOOGLE_API_DOMAIN)
        || is_subdomain_of(host, GOOGLE_STATIC_DOMAIN)
        || is_subdomain_of(host, GOOGLE_USER_CONTENT_DOMAIN)
        || host == YOUTUBE_DOMAIN
        || is_subdomain_of(host, YOUTUBE_DOMAIN);
}

bool is_allowed_url(const platform::Url& url)
{
    auto scheme = url.scheme();
    if (scheme == "http" || scheme == "https")
        return is_allowed_host(url.has_host() ? url.host() : std::string_view());
    return is_local_document_scheme(scheme);
}

bool main_navigation_policy(platform::Application& app, const platform::Url& url)
{
    if (is_allowed_url(url))
        return true;
    open_externally(app, url);
    return false;
}

bool buddy_navigation_policy(platform::Application& app, const platform::Url& url)
{
    if (is_local_document_scheme(url.scheme()))
        return true;

    // The host must equal the home host exactly; its subdomains skip these path checks and fall
    // through to the allow-list. The three refused paths are dropped without opening anything.
    if (url.has_host() && url.host() == HOME_HOST) {
        auto path = url.pathname();
        if (path == "/buddy-float")
            return true;
        if (path == "/waitlist" || path == "/welcome" || path == "/login")
            return false;
    }

    // Any other allowed page, other home-host pages included, loads in the main window, which is
    // then shown, while the companion stays on its own page.
    if (is_allowed_url(url)) {
        if (auto* main = app.window(MAIN_WINDOW_LABEL))
            (void)main->navigate(url);
        show_main_window(app);
        return false;
    }

    open_externally(app, url);
    return false;
}

} // namespace vornik
