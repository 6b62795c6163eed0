// Tests a URL of many path segments against a pattern with a repeated group,
// on the main thread, so that a test can run it under a stack limit of its
// choosing. Exits 0 when it matches, 1 when not, 2 on bad use; a stack
// overflow ends it by a signal.
#include "platform/url_pattern.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    long segments = std::strtol(argv[1], nullptr, 10);
    auto pattern = platform::compile_url_pattern("https://site.test/:rest*");
    std::string url = "https://site.test";
    for (long i = 0; i < segments; ++i)
        url += "/a";
    auto parsed = platform::Url::parse(url);
    if (!pattern || !parsed)
        return 2;
    bool matched = pattern.value()->test(*parsed);
    std::printf("%ld segments: %s\n", segments, matched ? "match" : "no match");
    return matched ? 0 : 1;
}
