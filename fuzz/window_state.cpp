// The window-geometry reader on arbitrary bytes: it must never crash, and
// whatever it accepts must come back unchanged through the writer.
#include "platform/facilities/window_state.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto states = platform::parse_window_states(text);
    if (!states)
        return 0;
    auto again = platform::parse_window_states(platform::serialize_window_states(*states));
    if (!again || *again != *states)
        std::abort();
    return 0;
}
