#include "allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

// The replacements below pair malloc with free by design; GCC cannot see
// that once it inlines them into the same function.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

std::atomic<size_t> allocation_count { 0 };

} // namespace

size_t bench::allocations()
{
    return allocation_count.load(std::memory_order_relaxed);
}

void* operator new(size_t size)
{
    allocation_count.fetch_add(1, std::memory_order_relaxed);
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}

void* operator new[](size_t size)
{
    return operator new(size);
}

void operator delete(void* block) noexcept
{
    std::free(block);
}

void operator delete[](void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, size_t) noexcept
{
    std::free(block);
}

void operator delete[](void* block, size_t) noexcept
{
    std::free(block);
}
