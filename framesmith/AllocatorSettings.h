#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

// The encoded frames of a conversion fill megabytes of heap that is touched
// once, a page fault for every 4 KiB. The heap is grown once to room for a
// large sprite and offered to the kernel for huge pages, so a few faults
// cover it; where huge pages are off, the advice changes nothing.
inline void BackTheHeapWithHugePages()
{
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    constexpr std::size_t kRoom = std::size_t{64} << 20;
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    mallopt(M_TOP_PAD, static_cast<int>(kRoom));
    // Larger than what is left at the top of the heap, so the heap grows now.
    void* probe = std::malloc(std::size_t{1} << 20);
    if (probe == nullptr)
        return;
    const auto from = (reinterpret_cast<std::uintptr_t>(probe) + kHugePage - 1) & ~(kHugePage - 1);
    const auto to = reinterpret_cast<std::uintptr_t>(sbrk(0)) & ~(kHugePage - 1);
    if (to > from)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
    std::free(probe);
#endif
}

// A conversion allocates and frees the same few large blocks for every frame
// (the frame images, libtiff's decoder tables) while the encoded frames pile up
// between them. With the C library's defaults that memory is handed back to the
// system whenever the top of the heap is free, and taken back page by page for
// the next frame: most of the page faults of a conversion. framesmith is one
// short run, so it keeps freed memory until it exits.
inline void KeepFreedMemoryForTheRun()
{
#if defined(__GLIBC__)
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    // Fixing the trim threshold stops the allocator from raising this one by
    // itself, so large frames would otherwise be mapped and unmapped each time.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    BackTheHeapWithHugePages();
#endif
}
