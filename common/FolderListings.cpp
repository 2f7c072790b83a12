/*
 * Caches, per thread, the lower-cased entry names of each folder, so KnownAbsent answers from
 * memory. The outermost ScopedFolderListings creates the Listings and publishes it through a
 * thread-local pointer, and nested scopes reuse it. KnownAbsent reads a folder once, on the first
 * question about it, and keeps the last folder asked about to skip the map lookup.
 */
#include "common/FolderListings.h"

#include <dirent.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

struct ScopedFolderListings::Listings {
    struct Folder {
        bool listed = false;
        std::unordered_set<std::string> lowerCaseNames;
    };
    std::unordered_map<std::string, Folder> folders;
    // An import asks about one folder many times in a row.
    std::string lastPath;
    // Points into folders; unordered_map keeps element addresses stable across later emplaces, so
    // this stays valid as other folders are added.
    const Folder* last = nullptr;
    std::string name; // reused for each lookup
};

namespace {

thread_local ScopedFolderListings::Listings* activeListings = nullptr;

// ASCII letters only: folders that ignore case may fold other letters by rules of their own.
bool LowerCasePlainName(const char* name, std::string& lower)
{
    lower.clear();
    for (const char* c = name; *c != '\0'; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        // Any byte of 0x80 or above refuses the whole name, so a UTF-8 name is never reported
        // absent.
        if (byte >= 0x80)
            return false;
        lower += static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte - 'A' + 'a' : byte);
    }
    return true;
}

ScopedFolderListings::Listings::Folder ReadFolder(const std::string& path)
{
    ScopedFolderListings::Listings::Folder folder;
    DIR* directory = opendir(path.c_str());
    if (directory == nullptr)
        return folder;
    std::string lower;
    for (;;) {
        // readdir returns null both at the end and on an error; only errno tells the two apart, so
        // it is cleared before each call.
        errno = 0;
        const dirent* entry = readdir(directory);
        if (entry == nullptr) {
            // The end, unless reading the folder failed part way.
            folder.listed = errno == 0;
            break;
        }
        // A name that cannot be folded could match anything: the folder is not used.
        if (!LowerCasePlainName(entry->d_name, lower))
            break;
        folder.lowerCaseNames.insert(lower);
    }
    closedir(directory);
    // A folder left unlisted keeps no names, and KnownAbsent answers false for it because it
    // checks listed first.
    if (!folder.listed)
        folder.lowerCaseNames.clear();
    return folder;
}

} // namespace

ScopedFolderListings::ScopedFolderListings()
{
    if (activeListings == nullptr) {
        own_ = std::make_unique<Listings>();
        activeListings = own_.get();
    }
}

ScopedFolderListings::~ScopedFolderListings()
{
    if (own_ != nullptr)
        activeListings = nullptr;
}

bool KnownAbsent(const char* path)
{
    ScopedFolderListings::Listings* listings = activeListings;
    if (listings == nullptr || path == nullptr)
        return false;
    const char* slash = std::strrchr(path, '/');
    const std::string_view folderPath =
        slash == nullptr ? std::string_view(".") : std::string_view(path, slash + 1 - path);
    // An empty name, as in a path ending in '/', is never claimed absent.
    if (!LowerCasePlainName(slash == nullptr ? path : slash + 1, listings->name) || listings->name.empty())
        return false;
    if (listings->last == nullptr || listings->lastPath != folderPath) {
        listings->lastPath = folderPath;
        auto found = listings->folders.find(listings->lastPath);
        if (found == listings->folders.end())
            found = listings->folders.emplace(listings->lastPath, ReadFolder(listings->lastPath)).first;
        listings->last = &found->second;
    }
    return listings->last->listed && listings->last->lowerCaseNames.count(listings->name) == 0;
}
