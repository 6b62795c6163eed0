// Counts heap allocations made through operator new in a benchmark program,
// so a benchmark can report allocations per operation beside its time.
#pragma once

#include <cstddef>

namespace bench {

// Allocations made so far in this process.
size_t allocations();

} // namespace bench
