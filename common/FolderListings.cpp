#include "common/FolderListings.h"

#include <dirent.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>

struct ScopedFolderListings::Listings {
    struct Folder {
        bool listed = false;
        std::unordered_set<std::string> lowerCaseNames;
    };
    std::unordered_map<std::string, Folder> folders;
};

namespace {

thread_local ScopedFolderListings::Listings* activeListings = nullptr;

// ASCII letters only: folders that ignore case may fold other letters by rules of their own.
bool LowerCasePlainName(const char* name, std::string& lower)
{
    lower.clear();
    for (const char* c = name; *c != '\0'; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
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
    bool whole = true;
    errno = 0;
    while (const dirent* entry = readdir(directory)) {
        // A name that cannot be folded could match anything: the folder is not used.
        whole = LowerCasePlainName(entry->d_name, lower);
        if (!whole)
            break;
        folder.lowerCaseNames.insert(lower);
    }
    folder.listed = whole && errno == 0;
    closedir(directory);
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
    if (activeListings == nullptr || path == nullptr)
        return false;
    const char* slash = std::strrchr(path, '/');
    const std::string folderPath = slash == nullptr ? std::string(".") : std::string(path, slash + 1);
    std::string lower;
    if (!LowerCasePlainName(slash == nullptr ? path : slash + 1, lower) || lower.empty())
        return false;
    auto found = activeListings->folders.find(folderPath);
    if (found == activeListings->folders.end())
        found = activeListings->folders.emplace(folderPath, ReadFolder(folderPath)).first;
    const auto& folder = found->second;
    return folder.listed && folder.lowerCaseNames.count(lower) == 0;
}
