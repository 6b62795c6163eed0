// Building the context cannot fail with its compiled-in values; if it ever
// does, the process must not run on with a half-built context.
#pragma once

#include <string_view>

namespace vornik {

[[noreturn]] void context_failure(std::string_view message);

} // namespace vornik
