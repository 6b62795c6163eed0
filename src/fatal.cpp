/*
 * Writes the whole message with one fwrite and flushes it, because abort may not flush standard
 * I/O streams.
 */
#include "fatal.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace vornik {

void stop_with_message(std::string_view message, std::string_view detail)
{
    std::string text(message);
    if (!detail.empty()) {
        text += ": ";
        text += detail;
    }
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
    std::abort();
}

} // namespace vornik
