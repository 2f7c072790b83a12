/*
 * Keeps a served folder's sprites in a map by base name, which Refresh rebuilds from a fresh
 * listing while carrying over each name's model, pictures and problem. SpriteJson loads a sprite's
 * .spr through a descriptor opened relative to the folder's descriptor. It builds the viewer
 * outline once per file stamp, or records why it could not. ActionJson then draws one action's PNG
 * from the kept AnySpriteFile, checked against the revision string derived from that stamp. Both
 * making calls hold makeMutex_ for their whole run, and take mutex_ only briefly around entries_,
 * so Refresh and IndexJson are not held up by a load.
 */
#include "sprtool/serve/SpriteCatalog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <nlohmann/json.hpp>

#include "common/SafeFiles.h"
#include "sprtool/CommandLine.h"
#include "sprtool/LibraryMessages.h"
#include "sprtool/SpriteScriptFolder.h"
#include "sprtool/inspect/SpriteFileActions.h"
#include "sprtool/inspect/ViewerModel.h"

namespace fs = std::filesystem;

namespace {

// JSON text with bytes that are not UTF-8 replaced, as the view page's data has them.
std::string JsonText(const nlohmann::ordered_json& value)
{
    // An indent of -1 gives compact output, ensure_ascii false keeps non-ASCII text as UTF-8, and
    // the replace handler substitutes U+FFFD for invalid bytes instead of throwing.
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

bool EndsWithSpr(const std::string& name)
{
    // The size test needs at least one character before the suffix, so ".spr" alone is refused;
    // only the all-lower and all-upper suffixes match, not ".Spr".
    return name.size() > 4 &&
           (name.compare(name.size() - 4, 4, ".spr") == 0 || name.compare(name.size() - 4, 4, ".SPR") == 0);
}

} // namespace

SpriteCatalog::SpriteCatalog(const fs::path& dir) : dir_(dir)
{
    // Later fstatat and OpenRegularInput calls are made relative to this descriptor, and O_CLOEXEC
    // keeps it out of child processes.
    dirFd_ = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd_ < 0)
        throw CommandFailure(dir.string(), std::string("cannot open the folder: ") + std::strerror(errno));
}

SpriteCatalog::~SpriteCatalog()
{
    if (dirFd_ >= 0)
        close(dirFd_);
}

std::string SpriteCatalog::RevisionOf(const Stamp& stamp)
{
    // For example, mtimeNs 5000, size 812 and inode 42 give "5000-812-42"; a default Stamp gives
    // "-1--1-0".
    return std::to_string(stamp.mtimeNs) + "-" + std::to_string(stamp.size) + "-" + std::to_string(stamp.inode);
}

SpriteCatalog::Stamp SpriteCatalog::StampOf(const std::string& fileName) const
{
    struct stat status {};
    // AT_SYMLINK_NOFOLLOW stamps a link itself rather than its target; a missing file leaves the
    // default Stamp, whose inode 0 the rest of the class reads as no file.
    if (fstatat(dirFd_, fileName.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return {};
    // Seconds and nanoseconds become one count; for example, 12 s and 500 ns give 12000000500.
    return {static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec,
            static_cast<std::int64_t>(status.st_size), static_cast<std::uint64_t>(status.st_ino)};
}

std::map<std::string, SpriteCatalog::Entry> SpriteCatalog::ListFolder() const
{
    std::map<std::string, Entry> found;
    std::error_code error;
    // Scripts are listed first, so a script owns its base name and the loop below skips a plain
    // .spr with the same base.
    for (const SpriteScript& script : FindSpriteScripts(dir_)) {
        Entry& entry = found[script.baseName];
        entry.kind = script.KindName();
        entry.script = script.scriptName;
    }
    // A .spr of its own is shown only as a plain file: a link could lead out of the folder.
    for (const fs::directory_entry& file : fs::directory_iterator(dir_, error)) {
        const std::string name = file.path().filename().string();
        // is_regular_file follows links, so the is_symlink test is what drops a link to a regular
        // file.
        if (name.front() == '.' || !EndsWithSpr(name) || !file.is_regular_file(error) || file.is_symlink(error))
            continue;
        const std::string base = name.substr(0, name.size() - 4);
        if (found.count(base) != 0)
            continue;
        SpriteScript script;
        // A base that parses as a script name takes that script kind even without a script file;
        // otherwise the kind is "sprite", and script stays empty.
        found[base].kind = ParseSpriteScriptName(base + ".txt", &script) ? script.KindName() : "sprite";
    }
    for (auto& [name, entry] : found)
        entry.stamp = StampOf(name + ".spr");
    return found;
}

std::vector<std::string> SpriteCatalog::Refresh(const std::map<std::string, Findings>& converted,
                                                const std::vector<std::string>& upToDate)
{
    // The folder is read before mutex_ is taken, so the listing does not block readers of
    // entries_.
    std::map<std::string, Entry> listed = ListFolder();
    std::lock_guard lock(mutex_);
    std::vector<std::string> changed;
    for (auto& [name, entry] : listed) {
        auto kept = entries_.find(name);
        if (kept != entries_.end()) {
            // What was made and found before stays until something new replaces it.
            entry.findings = kept->second.findings;
            entry.model = std::move(kept->second.model);
            entry.modelFile = std::move(kept->second.modelFile);
            entry.pictures = std::move(kept->second.pictures);
            entry.modelStamp = kept->second.modelStamp;
            entry.problem = kept->second.problem;
        }
        // Fresh findings replace the kept ones, a name reported up to date has them cleared, and a
        // name in neither list keeps what it had.
        if (auto it = converted.find(name); it != converted.end())
            entry.findings = it->second;
        else if (std::find(upToDate.begin(), upToDate.end(), name) != upToDate.end())
            entry.findings = {};
        // A name counts as changed when it is new or its stamp, findings or kind differ; a change
        // of script name alone is not reported.
        const bool same = kept != entries_.end() && kept->second.stamp == entry.stamp &&
                          kept->second.findings == entry.findings && kept->second.kind == entry.kind;
        if (!same)
            changed.push_back(name);
    }
    // Names gone from the folder are reported too, and their models are dropped when entries_ is
    // replaced.
    for (const auto& [name, entry] : entries_) {
        if (listed.count(name) == 0)
            changed.push_back(name);
    }
    entries_ = std::move(listed);
    return changed;
}

std::string SpriteCatalog::IndexJson()
{
    std::lock_guard lock(mutex_);
    nlohmann::ordered_json sprites = nlohmann::ordered_json::array();
    for (const auto& [name, entry] : entries_)
        sprites.push_back({{"name", name}, {"kind", entry.kind}, {"script", entry.script}});
    return JsonText({{"sprites", sprites}});
}

std::optional<std::string> SpriteCatalog::SpriteJson(const std::string& name)
{
    std::lock_guard making(makeMutex_);
    Stamp stamp;
    {
        std::lock_guard lock(mutex_);
        auto it = entries_.find(name);
        if (it == entries_.end())
            return std::nullopt;
        stamp = it->second.stamp;
        // The model is reused only while its stamp matches the current one, so a rewritten .spr is
        // loaded again.
        if (!it->second.model.empty() && it->second.modelStamp == stamp)
            stamp = {}; // kept: nothing to make
    }
    std::string model, problem;
    std::shared_ptr<const AnySpriteFile> modelFile;
    // Inode 0 here means either that the kept model is current or that no .spr was found at the
    // last listing; in both cases nothing is loaded.
    if (stamp.inode != 0) {
        const std::string fileName = name + ".spr";
        const char* refusal = nullptr;
        // O_NOFOLLOW makes opening a link fail with ELOOP, which the message below names.
        const int fd = OpenRegularInput(dirFd_, fileName.c_str(), &refusal, O_NOFOLLOW);
        if (fd < 0) {
            problem = fileName + ": " +
                      (refusal != nullptr ? refusal
                       : errno == ELOOP   ? "it is a link"
                                          : std::strerror(errno));
        } else {
            try {
                // The file opened without following a link, read through its descriptor.
                std::shared_ptr<const AnySpriteFile> file = LoadSpriteFile("/proc/self/fd/" + std::to_string(fd));
                LibraryMessageCapture capture;
                // The pictures are made when the page asks for them, one action and size at a time.
                nlohmann::ordered_json data = ViewerOutline(*file, name);
                capture.Finish();
                data["info"]["file"] = fileName;
                model = JsonText(data);
                modelFile = std::move(file);
            } catch (const CommandFailure& failure) {
                // The reason without the descriptor's path it names.
                const std::string what = failure.what();
                // For example, "/proc/self/fd/7: bad header" becomes "x.spr: bad header"; a
                // message with no ": " is kept whole.
                const std::size_t at = what.find(": ");
                problem = fileName + ": " + (at == std::string::npos ? what : what.substr(at + 2));
            }
            close(fd);
        }
    }

    std::lock_guard lock(mutex_);
    auto it = entries_.find(name);
    // Refresh may have dropped the name while the lock was released for the load; then nothing is
    // stored.
    if (it == entries_.end())
        return std::nullopt;
    Entry& entry = it->second;
    // The old pictures are cleared because they were drawn from the previous file.
    if (!model.empty()) {
        entry.model = std::move(model);
        entry.modelFile = std::move(modelFile);
        entry.pictures.clear();
        entry.modelStamp = stamp;
        entry.problem.clear();
    } else if (stamp.inode != 0) {
        entry.problem = problem;
    } else if (entry.stamp.inode == 0) {
        entry.problem = "not converted yet";
    }
    const nlohmann::ordered_json head{{"name", name},
                                      {"findings", entry.findings.lines},
                                      {"failed", entry.findings.failed},
                                      {"problem", entry.problem},
                                      {"revision", entry.model.empty() ? "" : RevisionOf(entry.modelStamp)}};
    std::string text = JsonText(head);
    // Removing the head's closing brace lets the model text, already JSON, be spliced in without
    // parsing it again, giving {...,"model":{...}}.
    text.pop_back();
    text += ",\"model\":" + (entry.model.empty() ? std::string("null") : entry.model) + "}";
    return text;
}

std::optional<std::string> SpriteCatalog::ActionJson(const std::string& name, const std::string& action, bool half,
                                                     const std::string& revision)
{
    std::lock_guard making(makeMutex_);
    std::shared_ptr<const AnySpriteFile> file;
    {
        std::lock_guard lock(mutex_);
        auto it = entries_.find(name);
        // A revision other than the kept model's means the page holds an outline of another state
        // of the file, so no picture is given for it.
        if (it == entries_.end() || it->second.model.empty() || RevisionOf(it->second.modelStamp) != revision)
            return std::nullopt;
        if (auto kept = it->second.pictures.find({action, half}); kept != it->second.pictures.end())
            return kept->second;
        // The shared_ptr keeps the file alive for drawing even if Refresh drops the entry
        // meanwhile.
        file = it->second.modelFile;
    }
    std::optional<std::string> png;
    try {
        LibraryMessageCapture capture;
        png = ViewerActionPicture(*file, action, half);
        capture.Finish();
    } catch (const CommandFailure&) {
        return std::nullopt; // the outline was made from this file: only writing the PNG can fail here
    }
    if (!png)
        return std::nullopt;
    std::string text = "{\"png\":\"" + *png + "\"}";

    std::lock_guard lock(mutex_);
    auto it = entries_.find(name);
    // Kept only while the model it belongs to is.
    if (it != entries_.end() && it->second.modelFile == file)
        it->second.pictures[{action, half}] = text;
    return text;
}
