/*
 * Counts heap allocations per thread between begin and end by routing allocation entry points
 * through noteAllocation. noteAllocation bumps a thread-local counter only while that thread's
 * auditing flag is set; releases are never counted. Under the address or thread sanitizer, a
 * malloc hook is installed at static initialisation. Otherwise the file defines malloc, calloc,
 * realloc, posix_memalign, aligned_alloc and the global operator new and delete forms on top of
 * glibc's internal __libc_ functions, so no replacement calls itself. begin resets the count, so
 * audits do not nest: an inner begin/end pair discards the outer count and closes the outer audit.
 */
#include "AllocationAudit.h"

#include <cstdlib>
#include <new>

// Under the address and thread sanitizers the sanitizer owns the heap: the audit counts through
// its allocation hook there instead of replacing the allocation functions.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define STARLYRE_SANITIZER_HEAP 1
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  #define STARLYRE_SANITIZER_HEAP 1
 #endif
#endif

namespace
{
// Both are thread-local, so allocations on other threads neither count nor disturb an open audit.
thread_local bool auditing = false;
thread_local std::size_t allocations = 0;

// Touches only the two thread-local variables, so it does not allocate and re-enter the functions
// that call it.
void noteAllocation() noexcept
{
    if (auditing)
        ++allocations;
}
} // namespace

namespace allocation_audit
{
// The counter is cleared before the flag is raised, so nothing counted earlier carries into this
// audit.
void begin() noexcept
{
    allocations = 0;
    auditing = true;
}

std::size_t end() noexcept
{
    // The flag is lowered before the count is returned, so the value cannot change after end reads
    // it.
    auditing = false;
    return allocations;
}
} // namespace allocation_audit

#if STARLYRE_SANITIZER_HEAP
 #include <sanitizer/allocator_interface.h>

namespace
{
// These signatures are what the sanitizer's hook interface takes; the release hook does nothing.
void onAllocation (const volatile void*, std::size_t) { noteAllocation(); }
void onRelease (const volatile void*) {}
// The call runs while this file's statics are initialised; the result is stored only so the call
// happens.
[[maybe_unused]] const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks (onAllocation, onRelease);
} // namespace

#else
// glibc's underlying allocators. Calling them bypasses the replacements below, which would
// otherwise recurse into themselves.
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
    void __libc_free (void*);
}

namespace
{
// operator new must return a distinct non-null pointer even for size 0, so it asks for 1 byte. On
// failure it throws std::bad_alloc.
void* allocate (std::size_t size)
{
    noteAllocation();
    if (void* p = __libc_malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    noteAllocation();
    // __libc_memalign takes the alignment first and the size second.
    if (void* p = __libc_memalign ((std::size_t) alignment, size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

extern "C"
{
    // Unlike operator new, the C functions pass size 0 through unchanged.
    void* malloc (std::size_t size)
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size)
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, std::size_t size)
    {
        // Each realloc call counts once, whether it grows, shrinks or releases the block.
        noteAllocation();
        return __libc_realloc (p, size);
    }

    void free (void* p) { __libc_free (p); }

    int posix_memalign (void** result, std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        *result = __libc_memalign (alignment, size);
        return *result != nullptr ? 0 : 12; // ENOMEM
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }
}

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
// The nothrow forms return whatever __libc_malloc returns, including null, instead of throwing.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return __libc_malloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return __libc_malloc (size == 0 ? 1 : size);
}
void* operator new (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
// Every delete form ignores size and alignment and hands the pointer to __libc_free, matching the
// glibc allocators used above.
void operator delete (void* p) noexcept { __libc_free (p); }
void operator delete[] (void* p) noexcept { __libc_free (p); }
void operator delete (void* p, std::size_t) noexcept { __libc_free (p); }
void operator delete[] (void* p, std::size_t) noexcept { __libc_free (p); }
void operator delete (void* p, std::align_val_t) noexcept { __libc_free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { __libc_free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { __libc_free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { __libc_free (p); }
#endif
