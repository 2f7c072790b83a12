/*
 * Wraps one non-blocking inotify descriptor that watches the top folder and each non-hidden,
 * non-link folder directly in it, one level deep. The constructor sets up those watches, and the
 * caller polls Descriptor() and then calls ReadChanges. ReadChanges drains every queued event,
 * adds a watch when a folder appears at the top and forgets watches the kernel dropped. It folds
 * each event into two flags: a sprite file at the top, or anything else. The map from watch number
 * to folder is kept current, but events are sorted only by whether they came from the top watch.
 */
#include "sprtool/serve/FolderWatcher.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "sprtool/CommandLine.h"

namespace fs = std::filesystem;

namespace {

// IN_ONLYDIR makes inotify_add_watch fail on anything that is not a folder, and IN_DONT_FOLLOW
// keeps it from following a link, so a link is never watched through.
constexpr uint32_t kFileEvents =
    IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE | IN_ATTRIB | IN_DONT_FOLLOW | IN_ONLYDIR;

bool IsSpriteFileName(const std::string& name)
{
    // The name must be longer than the four suffix characters, so ".spr" alone is not a sprite
    // name; mixed case such as ".Spr" does not match.
    return name.size() > 4 &&
           (name.compare(name.size() - 4, 4, ".spr") == 0 || name.compare(name.size() - 4, 4, ".SPR") == 0);
}

} // namespace

FolderWatcher::FolderWatcher(const fs::path& dir) : dir_(dir)
{
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0)
        throw CommandFailure(dir.string(), std::string("cannot watch the folder: ") + std::strerror(errno));
    topWatch_ = inotify_add_watch(fd_, dir.c_str(), kFileEvents);
    if (topWatch_ < 0) {
        // errno is saved before close, which may change it.
        const int error = errno;
        close(fd_);
        throw CommandFailure(dir.string(), std::string("cannot watch the folder: ") + std::strerror(error));
    }
    watches_[topWatch_] = dir;
    std::error_code error;
    // With the error_code overloads, a folder that cannot be listed yields no entries, and an
    // entry whose type cannot be read tests false, so it is left unwatched instead of throwing.
    for (const fs::directory_entry& entry : fs::directory_iterator(dir, error)) {
        const std::string name = entry.path().filename().string();
        // is_symlink is asked first because is_directory follows links.
        if (name.front() != '.' && !entry.is_symlink(error) && entry.is_directory(error))
            Watch(entry.path());
    }
}

FolderWatcher::~FolderWatcher()
{
    close(fd_);
}

void FolderWatcher::Watch(const fs::path& folder)
{
    // A frame folder that cannot be watched is left out, not fatal: the
    // next change of its script still rebuilds it.
    const int watch = inotify_add_watch(fd_, folder.c_str(), kFileEvents);
    if (watch >= 0)
        watches_[watch] = folder;
}

FolderWatcher::Changes FolderWatcher::ReadChanges()
{
    Changes changes;
    // The buffer is aligned for inotify_event so the casts below read each record in place.
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        // The descriptor is non-blocking, so read returns -1 once the queue is empty, which ends
        // the drain; any other error ends it the same way.
        const ssize_t got = read(fd_, buffer, sizeof buffer);
        if (got <= 0)
            break;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Each record is the fixed header plus len bytes of padded name, so this steps to the
            // next record before the checks can continue past it.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                changes.inputs = changes.spriteFiles = true; // lost events: look at everything
                continue;
            }
            if (event->mask & IN_IGNORED) {
                // IN_IGNORED arrives when a watch ends, as when its folder is deleted, so its
                // number is forgotten.
                watches_.erase(event->wd);
                continue;
            }
            const std::string name = event->len > 0 ? std::string(event->name) : std::string();
            // Events on a watched folder itself carry no name and are skipped, like hidden names.
            if (name.empty() || name.front() == '.')
                continue;
            const bool top = event->wd == topWatch_;
            // A folder created in or moved into the top gets its own watch. Files written in it
            // before the watch exists raise no events, but this event already marks inputs.
            if (top && (event->mask & (IN_CREATE | IN_MOVED_TO)) && (event->mask & IN_ISDIR))
                Watch(dir_ / name); // a new frame folder
            // Only a .spr directly in the top counts as a sprite file; a .spr inside a frame
            // folder, and every other name including a new folder, counts as input.
            if (top && IsSpriteFileName(name))
                changes.spriteFiles = true;
            else
                changes.inputs = true;
        }
    }
    return changes;
}
