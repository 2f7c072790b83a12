#pragma once

#include <memory>

// An import asks for many optional files that are mostly absent: half-size
// files, PNG stand-ins, shadows. While a ScopedFolderListings lives, this
// thread reads each folder's names once instead of failing an open for each.
// Files added to a folder after its names were read are not seen until the
// scope ends.
class ScopedFolderListings {
public:
    ScopedFolderListings();
    ~ScopedFolderListings();
    ScopedFolderListings(const ScopedFolderListings&) = delete;
    ScopedFolderListings& operator=(const ScopedFolderListings&) = delete;

    struct Listings;

private:
    // Null for a scope inside another: the outer one's names serve both.
    std::unique_ptr<Listings> own_;
};

// True when a scope is active on this thread and the folder of path has no
// entry of its name, not even in other letter case (a folder that ignores case
// would open it). False whenever that cannot be told: no scope, a folder that
// cannot be listed, a name that is not plain ASCII.
bool KnownAbsent(const char* path);
