/*
 * Decides whether a sprite's output must be rebuilt by comparing the script, its imports and its
 * frame files against a record kept at dir/.built-from/<baseName>.inputs. ExamineInputs lists and
 * stats the current inputs, and reuses the recorded import list when the script and every import
 * are unchanged. HashRecentInputs hashes files stamped at or after a time from FileClockNow,
 * because a later write within the same tick would leave size and time unchanged. JudgeFreshness
 * reports the first difference it finds, and WriteInputRecord replaces the record after a build.
 * The record holds a header line, then one tab-separated line per file: kind, size, modified time,
 * hash and escaped path.
 */
#include "sprtool/batch/SpriteFreshness.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xxhash.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <sstream>
#include <system_error>

#include "common/SafeFiles.h"
#include "sprtool/batch/ScriptImports.h"

const char kInputRecordFolder[] = ".built-from";

namespace {

namespace fs = std::filesystem;

// ReadRecord rejects any record whose first line differs from this text, so changing the format
// here makes every existing record read as absent.
const char kRecordHeader[] = "sprtool build inputs 1";

// These names become the kind field of record lines, and ReadRecord maps kinds back through this
// function, so they must stay distinct and never be "output".
const char* RoleName(RecordedFile::Role role)
{
    switch (role) {
    case RecordedFile::Role::Script:
        return "script";
    case RecordedFile::Role::Import:
        return "import";
    default:
        return "frame";
    }
}

std::string Quote(const std::string& name)
{
    return "'" + name + "'";
}

// Nanoseconds since the epoch; for example tv_sec 2 and tv_nsec 500 give 2000000500.
std::int64_t ModifiedNs(const struct stat& info)
{
    return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

// Returns nothing when stat fails, for example on a missing path; the stat follows links. A file
// counts as readable only when it is a regular file and access grants read permission.
std::optional<RecordedFile> StatFile(const fs::path& dir, const std::string& path,
                                     RecordedFile::Role role = RecordedFile::Role::Frame)
{
    struct stat info;
    const fs::path full = dir / path;
    if (::stat(full.c_str(), &info) != 0)
        return std::nullopt;
    RecordedFile file;
    file.role = role;
    file.path = path;
    file.size = static_cast<std::uintmax_t>(info.st_size);
    file.modifiedNs = ModifiedNs(info);
    file.readable = S_ISREG(info.st_mode) && ::access(full.c_str(), R_OK) == 0;
    return file;
}

// Reads a whole regular file, without waiting on a named pipe; calls take for
// each piece. False when it cannot be read.
template <typename Take>
bool ReadRegularFile(int folder, const char* path, Take take)
{
    const char* refusal = nullptr;
    const int fd = OpenRegularInput(folder, path, &refusal);
    if (fd < 0)
        return false;
    char buffer[65536];
    ssize_t got = 0;
    // A read interrupted by a signal is retried. The loop ends at end of file (got 0) or on any
    // other error (got below 0).
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR)) {
        if (got > 0)
            take(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    // True only when the loop reached end of file; a read error part way through returns false,
    // even though some pieces were already passed to take.
    return got == 0;
}

// A 64-bit hash of the file's bytes in hex, or "" when it cannot be read.
std::string HashContents(const fs::path& path)
{
    XXH3_state_t* state = XXH3_createState();
    XXH3_64bits_reset(state);
    // Opened relative to the current folder, so callers pass dir already joined to the name.
    const bool readWhole = ReadRegularFile(AT_FDCWD, path.c_str(), [&](const char* bytes, std::size_t count) {
        XXH3_64bits_update(state, bytes, count);
    });
    // The digest is taken even after a failed read, but it is thrown away below.
    const XXH64_hash_t hash = XXH3_64bits_digest(state);
    XXH3_freeState(state);
    if (!readWhole)
        return std::string();
    // Sixteen hex digits plus the terminating NUL.
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, static_cast<std::uint64_t>(hash));
    return text;
}

// Paths go last on their line, with '%' and control characters escaped, so
// that any name a script can import survives the record.
std::string EscapePath(const std::string& path)
{
    std::string escaped;
    for (unsigned char c : path) {
        // For example, a tab becomes "%09" and '%' becomes "%25". Tabs and newlines are always
        // escaped, so they never break the line's fields.
        if (c < 0x20 || c == '%' || c == 0x7F) {
            char code[4];
            std::snprintf(code, sizeof code, "%%%02X", c);
            escaped += code;
        } else {
            escaped += static_cast<char>(c);
        }
    }
    return escaped;
}

std::optional<std::string> UnescapePath(const std::string& text)
{
    std::string path;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            path += text[i];
            continue;
        }
        // Needs two hex digits after the '%': "a%41" decodes to "aA", while "a%4" (i=1, i+2=3, not
        // below the size 3) makes the whole record invalid.
        if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
            !std::isxdigit(static_cast<unsigned char>(text[i + 2])))
            return std::nullopt;
        path += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
        i += 2;
    }
    return path;
}

// In the hash's place: the file could not be read.
const char kUnreadable[] = "unreadable";

// For example "frame\t1024\t2000000500\t-\t7/a.tif\n": "-" means no hash was taken, and
// kUnreadable replaces the hash whenever the file could not be read.
std::string RecordLine(const char* kind, const RecordedFile& file)
{
    return std::string(kind) + "\t" + std::to_string(file.size) + "\t" + std::to_string(file.modifiedNs) + "\t" +
           (!file.readable      ? kUnreadable
            : file.hash.empty() ? "-"
                                : file.hash) +
           "\t" + EscapePath(file.path) + "\n";
}

// The record folder, made unless it is there, and never a link followed out
// of the built folder: a downloaded folder's .built-from could otherwise lead
// the build's writes anywhere. -1 when it cannot be had.
int OpenRecordFolder(const fs::path& dir)
{
    const int built = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (built < 0)
        return -1;
    const int folder = MakeFolderNoFollow(built, kInputRecordFolder, 0777);
    ::close(built);
    return folder;
}

// One parsed record: the output's size and time, with every input line in file order.
struct InputRecord {
    RecordedFile output;
    std::vector<RecordedFile> inputs;
};

std::string RecordName(const SpriteScript& script)
{
    return script.baseName + ".inputs";
}

fs::path RecordPath(const fs::path& dir, const SpriteScript& script)
{
    return dir / kInputRecordFolder / RecordName(script);
}

// The record, or nothing when it is missing or not one this program wrote.
std::optional<InputRecord> ReadRecord(const fs::path& dir, const SpriteScript& script)
{
    std::string text;
    const int folder = ::open((dir / kInputRecordFolder).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const bool read =
        folder >= 0 && ReadRegularFile(folder, RecordName(script).c_str(), [&](const char* bytes, std::size_t count) {
            text.append(bytes, count);
        });
    if (folder >= 0)
        ::close(folder);
    std::istringstream in(text);
    std::string line;
    // A record that cannot be opened or read, or that has the wrong header, is treated as if it
    // did not exist.
    if (!read || !std::getline(in, line) || line != kRecordHeader)
        return std::nullopt;
    InputRecord record;
    bool haveOutput = false;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string kind, size, modified, hash, path;
        if (!std::getline(fields, kind, '\t') || !std::getline(fields, size, '\t') ||
            !std::getline(fields, modified, '\t') || !std::getline(fields, hash, '\t') || !std::getline(fields, path))
            return std::nullopt;
        RecordedFile file;
        try {
            file.size = std::stoull(size);
            file.modifiedNs = std::stoll(modified);
        } catch (const std::exception&) {
            return std::nullopt;
        }
        // These two lines reverse RecordLine: "unreadable" clears readable, and both it and "-"
        // leave the hash empty.
        file.readable = hash != kUnreadable;
        file.hash = hash == "-" || !file.readable ? std::string() : hash;
        std::optional<std::string> unescaped = UnescapePath(path);
        if (!unescaped)
            return std::nullopt;
        file.path = *unescaped;
        // Only the first "output" line is taken. A second one reaches the role loop, matches no
        // role name, and so rejects the whole record.
        if (kind == "output" && !haveOutput) {
            record.output = file;
            haveOutput = true;
            continue;
        }
        bool known = false;
        for (RecordedFile::Role role :
             {RecordedFile::Role::Script, RecordedFile::Role::Import, RecordedFile::Role::Frame}) {
            if (kind == RoleName(role)) {
                file.role = role;
                known = true;
            }
        }
        if (!known)
            return std::nullopt;
        record.inputs.push_back(file);
    }
    if (!haveOutput)
        return std::nullopt;
    return record;
}

// How an input is named in a reason: its role tells the reader where to look.
std::string Describe(const RecordedFile& file)
{
    switch (file.role) {
    case RecordedFile::Role::Script:
        return file.path;
    case RecordedFile::Role::Import:
        return "imported script " + Quote(file.path);
    default:
        return "frame file " + Quote(file.path);
    }
}

bool SameAsRecorded(const fs::path& dir, const RecordedFile& recorded)
{
    const std::optional<RecordedFile> now = StatFile(dir, recorded.path);
    // An entry that carries a hash was stamped within its tick of the file clock, so an equal size
    // and time prove nothing about it, and it never counts as unchanged here.
    return now && recorded.hash.empty() && now->size == recorded.size && now->modifiedNs == recorded.modifiedNs;
}

// The imports the record holds, when the script and every one of them are as
// recorded: they import what they imported then, so the script need not be read.
std::optional<std::vector<std::string>> RecordedImports(const fs::path& dir, const SpriteScript& script)
{
    const std::optional<InputRecord> record = ReadRecord(dir, script);
    if (!record)
        return std::nullopt;
    std::vector<std::string> imports;
    bool haveScript = false;
    for (const RecordedFile& file : record->inputs) {
        if (file.role == RecordedFile::Role::Frame)
            continue;
        if (!SameAsRecorded(dir, file))
            return std::nullopt;
        // If the record holds more than one script line, the last one decides whether it names
        // this script.
        if (file.role == RecordedFile::Role::Script)
            haveScript = file.path == script.scriptName;
        else
            imports.push_back(file.path);
    }
    if (!haveScript)
        return std::nullopt;
    return imports;
}

} // namespace

// Returns 0 when the clock file cannot be made or stamped. HashRecentInputs then treats every file
// with a non-negative time as recent and hashes it.
std::int64_t FileClockNow(const fs::path& dir)
{
    const int folder = OpenRecordFolder(dir);
    if (folder < 0)
        return 0;
    // A write stamps a file with the file system's time, in its own
    // granularity. The file is never named (or its name is removed): no name
    // is opened that a link could stand at, and builds running at once on
    // one folder do not meet.
    ReplacementFile clock;
    const bool created = clock.Create(folder, "clock");
    ::close(folder);
    struct stat info;
    const bool stamped = created && ::write(clock.Descriptor(), "t", 1) == 1 && ::fstat(clock.Descriptor(), &info) == 0;
    return stamped ? ModifiedNs(info) : 0;
}

SpriteInputs ExamineInputs(const fs::path& dir, const SpriteScript& script)
{
    SpriteInputs inputs;
    // The script always comes first; the role loop below relies on index 0 being the script.
    std::vector<std::string> paths{script.scriptName};
    ScriptImports imports;
    if (std::optional<std::vector<std::string>> recorded = RecordedImports(dir, script))
        imports.paths = std::move(*recorded);
    else
        imports = FindScriptImports(dir, script.scriptName);
    for (const std::string& path : imports.paths) {
        // An empty name would stand for the folder itself; framesmith cannot open it.
        if (path.empty()) {
            inputs.problem = "imported script '' is missing";
            return inputs;
        }
        // Duplicate imports, and an import of the script itself, are listed only once.
        if (std::find(paths.begin(), paths.end(), path) == paths.end())
            paths.push_back(path);
    }
    if (!imports.unreadablePath.empty()) {
        // For example, "imported script 'common.spr' is missing" when no file exists at that path,
        // or "... cannot be read" when one does.
        inputs.problem =
            (imports.unreadablePath == script.scriptName ? script.scriptName
                                                         : "imported script " + Quote(imports.unreadablePath)) +
            (fs::exists(dir / imports.unreadablePath) ? " cannot be read" : " is missing");
        return inputs;
    }

    // Frame paths are kept relative to dir, for example "7/" followed by the entry name.
    const std::string shown = script.framesFolder + "/";
    std::error_code error;
    if (!fs::is_directory(dir / script.framesFolder, error)) {
        inputs.problem = "frames folder " + Quote(shown) + " is missing";
        return inputs;
    }
    fs::directory_iterator entries(dir / script.framesFolder, error);
    if (error) {
        inputs.problem = "frames folder " + Quote(shown) + " cannot be read";
        return inputs;
    }
    std::vector<std::string> frames;
    for (const fs::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        // Every frame and shadow file of a sprite starts with its script's base name.
        if (name.compare(0, script.baseName.size(), script.baseName) == 0)
            frames.push_back(shown + name);
    }
    // Sorting makes the order of frame lines in the record independent of the order in which
    // directory entries are returned.
    std::sort(frames.begin(), frames.end());
    paths.insert(paths.end(), frames.begin(), frames.end());

    for (std::size_t i = 0; i < paths.size(); ++i) {
        // The role comes from the position in the list. With the script, 2 imports and 3 frames,
        // the size is 6: indices 1 and 2 are below 6-3 and so are imports, and indices 3 to 5 are
        // frames.
        const RecordedFile::Role role = i == 0                             ? RecordedFile::Role::Script
                                        : i < paths.size() - frames.size() ? RecordedFile::Role::Import
                                                                           : RecordedFile::Role::Frame;
        std::optional<RecordedFile> file = StatFile(dir, paths[i], role);
        if (!file) {
            RecordedFile missing;
            missing.role = role;
            missing.path = paths[i];
            inputs.problem = Describe(missing) + " cannot be examined";
            return inputs;
        }
        inputs.files.push_back(*file);
    }
    return inputs;
}

void HashRecentInputs(const fs::path& dir, std::int64_t clockNs, SpriteInputs& inputs)
{
    for (RecordedFile& file : inputs.files) {
        // Only files stamped at or after clockNs are hashed, and a hash that is already present is
        // kept. A file that cannot be read gets "" and so stays unhashed.
        if (file.modifiedNs >= clockNs && file.hash.empty())
            file.hash = HashContents(dir / file.path);
    }
}

Freshness JudgeFreshness(const fs::path& dir, const SpriteScript& script, const SpriteInputs& inputs)
{
    Freshness verdict;
    // The checks run in a fixed order, and the first failing check gives the only reason reported.
    const std::optional<RecordedFile> output = StatFile(dir, script.outputName);
    if (!output) {
        verdict.reason = script.outputName + " is missing";
        return verdict;
    }
    if (!inputs.problem.empty()) {
        verdict.reason = inputs.problem;
        return verdict;
    }
    const std::optional<InputRecord> record = ReadRecord(dir, script);
    if (!record) {
        verdict.reason = "no record of what " + script.outputName + " was built from";
        return verdict;
    }
    if (record->output.size != output->size || record->output.modifiedNs != output->modifiedNs) {
        verdict.reason = script.outputName + " was replaced after it was built";
        return verdict;
    }

    // Keyed by path; if a path appears twice in the record, the later line wins.
    std::map<std::string, const RecordedFile*> recorded;
    for (const RecordedFile& file : record->inputs)
        recorded[file.path] = &file;
    for (const RecordedFile& file : inputs.files) {
        if (recorded.count(file.path) == 0) {
            verdict.reason = Describe(file) + " was added";
            return verdict;
        }
    }
    std::map<std::string, const RecordedFile*> current;
    for (const RecordedFile& file : inputs.files)
        current[file.path] = &file;
    for (const RecordedFile& file : record->inputs) {
        if (current.count(file.path) == 0) {
            verdict.reason = Describe(file) + " was removed";
            return verdict;
        }
    }
    // Permissions fixed since leave size and time as they were.
    for (const RecordedFile& file : record->inputs) {
        if (!file.readable) {
            verdict.reason = Describe(file) + " could not be read when it was last built";
            return verdict;
        }
    }
    for (const RecordedFile& file : inputs.files) {
        // This lookup always finds an entry, because the "was added" check above already returned
        // for any path the record lacks.
        const RecordedFile& before = *recorded[file.path];
        if (before.size != file.size || before.modifiedNs != file.modifiedNs) {
            verdict.reason = Describe(file) + " changed";
            return verdict;
        }
    }
    // Only now, when stat tells nothing, are contents read.
    for (const RecordedFile& file : inputs.files) {
        const RecordedFile& before = *recorded[file.path];
        // Files recorded without a hash were settled by the size and time comparison above.
        if (before.hash.empty())
            continue;
        if (HashContents(dir / file.path) != before.hash) {
            verdict.reason = Describe(file) + " changed within the same tick of the file clock";
            return verdict;
        }
        // Set for each hashed file whose contents still match. It remains set if a later file then
        // fails, but in that case a reason is returned as well.
        verdict.refreshRecord = true;
    }
    return verdict;
}

bool WriteInputRecord(const fs::path& dir, const SpriteScript& script, const SpriteInputs& inputs, std::string* error)
{
    const std::optional<RecordedFile> output = StatFile(dir, script.outputName);
    if (!output) {
        *error = script.outputName + " is not there";
        return false;
    }
    // The output is stat'ed now, so the record should be written only after the output has been
    // produced.
    std::string text = std::string(kRecordHeader) + "\n" + RecordLine("output", *output);
    for (const RecordedFile& file : inputs.files)
        text += RecordLine(RoleName(file.role), file);

    const fs::path path = RecordPath(dir, script);
    const int folder = OpenRecordFolder(dir);
    if (folder < 0) {
        *error = "cannot write " + path.string() + ": " + std::strerror(errno);
        return false;
    }
    // Each build writes its own unnamed file and renames it over the record,
    // so that two builds at once on one folder do not take each other's.
    ReplacementFile record;
    // The ReplacementFile takes its own descriptor, so the folder descriptor can be closed at
    // once.
    const bool created = record.Create(folder, RecordName(script));
    ::close(folder);
    std::size_t written = 0;
    // Short writes continue from where they stopped, and EINTR is retried. A zero or failed write
    // ends the loop, and the check below then catches it.
    while (created && written < text.size()) {
        const ssize_t n = ::write(record.Descriptor(), text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += static_cast<std::size_t>(n);
    }
    // The message shows errno as it stands at this point, whichever of the three steps failed.
    if (!created || written < text.size() || !record.Commit()) {
        *error = "cannot write " + path.string() + ": " + std::strerror(errno);
        return false;
    }
    return true;
}
