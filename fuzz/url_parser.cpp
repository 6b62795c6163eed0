// Feeds arbitrary bytes to the URL parser, alone and against a base, and
// checks that what it serialises parses again to the same URL.
#include "platform/url.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    static const auto base = platform::Url::parse("https://user:pass@example.com:8080/a/b/c?q=1#f");

    for (const platform::Url* against : { static_cast<const platform::Url*>(nullptr), &*base }) {
        auto url = platform::Url::parse(input, against);
        if (!url)
            continue;
        // Touch every component; the views must stay inside the serialisation.
        size_t total = url->scheme().size() + url->username().size() + url->password().size() + url->host().size()
            + url->pathname().size() + url->query().value_or("").size() + url->fragment().value_or("").size();
        if (total > url->href().size())
            std::abort();
        (void)url->origin();
        // The serialisation is a fixed point of the parser.
        auto again = platform::Url::parse(url->href());
        if (!again || again->href() != url->href())
            std::abort();
    }
    return 0;
}
