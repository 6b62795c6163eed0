// Compiles arbitrary constructor strings as URL patterns and runs what
// compiles against a few URLs: compiling either fails cleanly or yields a
// pattern that answers every test.
#include "platform/url.h"
#include "platform/url_pattern.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const auto urls = [] {
        std::vector<platform::Url> list;
        for (auto text : { "https://example.com/a/b?c=d#e", "http://user:pw@127.0.0.1:8080/", "app://localhost/index.html",
                 "data:text/plain,x" }) {
            if (auto url = platform::Url::parse(text))
                list.push_back(*url);
        }
        return list;
    }();

    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto pattern = platform::compile_url_pattern(text);
    if (!pattern.ok())
        return 0;
    for (const auto& url : urls)
        (void)pattern.value()->test(url);
    return 0;
}
