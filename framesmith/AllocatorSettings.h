#pragma once

#if defined(__GLIBC__)
#include <malloc.h>
#endif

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
#endif
}
