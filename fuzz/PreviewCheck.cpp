/*
 * Runs sprtool's previews on fuzz input, each in its own child process. CheckPreviews stores the
 * input as sprite.spr in a fresh work folder, lists that folder, then for each preview calls
 * RunSprtool, which forks, redirects the child's streams, sets its limits and execs the tool. The
 * outcome's signal, exit status and standard error text decide whether there is a finding. A
 * preview's output is deleted after it runs and the folder must list as it did before, so each
 * preview starts from the same files.
 */
#include "fuzz/PreviewCheck.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "group/GroupKinds.h"
#include "sprfile/AnySpriteFile.h"
#include "sprfile/SpriteFile.h"
#include "tests/support/ChildLimits.h"

namespace {

namespace fs = std::filesystem;

// Far more than a preview within its budget takes, even sanitized; far less
// than what the files that once ran away asked for.
constexpr unsigned kSecondsPerPreview = 60;
// 4 GiB of address space per child.
constexpr rlim_t kMemoryPerPreview = rlim_t{4} << 30;

struct Outcome {
    int status = -1; // exit status, or -1 when a signal ended it
    int signal = 0;
    std::string err;
};

Outcome RunSprtool(const std::vector<std::string>& args, const std::string& workDir, const std::string& errPath)
{
    const pid_t pid = fork();
    // Status -1 with no signal falls through to the caller's unexpected-status branch, which then
    // reports this text.
    if (pid < 0)
        return Outcome{-1, 0, "fork failed"};
    if (pid == 0) {
        // From here on only the child runs; _exit leaves the buffers and exit handlers copied from
        // the fuzzer alone, and 126 for a failed set-up or 127 for a failed exec both reach the
        // caller as unexpected statuses.
        const int none = open("/dev/null", O_RDWR);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (none < 0 || err < 0 || chdir(workDir.c_str()) != 0)
            _exit(126);
        dup2(none, STDIN_FILENO);
        dup2(none, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        // The alarm carries over through execv, so a tool that runs too long is ended by SIGALRM.
        alarm(kSecondsPerPreview);
        // AddressSanitizer reserves far more address space than this limit, so the limit is set
        // only without it.
        if (!testing_support::UnderAddressSanitizer()) {
            const rlimit limit{kMemoryPerPreview, kMemoryPerPreview};
            setrlimit(RLIMIT_AS, &limit);
        }
        std::vector<char*> argv{const_cast<char*>(SPRTOOL_EXE)};
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(SPRTOOL_EXE, argv.data());
        _exit(127);
    }
    int status = 0;
    // waitpid is retried for as long as it fails, for instance when a signal interrupts it.
    while (waitpid(pid, &status, 0) < 0) {
    }
    Outcome outcome;
    if (WIFEXITED(status))
        outcome.status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        outcome.signal = WTERMSIG(status);
    // The child's standard error went to this file; it is read back for the reports and the
    // last-line check.
    ReadWholeFile(errPath, outcome.err);
    return outcome;
}

// The name unpack is told, one of the file's own kind so that it goes past
// the name check to the frames.
std::string SpriteNameFor(const std::string& path)
{
    const Result<std::unique_ptr<AnySpriteFile>> file = AnySpriteFile::Load(path);
    // A file that does not load is given the unit kind, and the first group kind of the file's
    // kind supplies a base name.
    const uint32_t fileKind = file ? file.Value()->FileKind() : FILE_KIND_UNIT;
    for (const GroupKind& kind : kGroupKinds) {
        if (kind.fileKind == fileKind)
            return GroupKindBaseName(kind, 1);
    }
    return "gu01"; // a single sprite file: refused whatever it is called
}

std::vector<std::string> Listing(const fs::path& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    // Errors while walking go into the error code; sorting the relative names lets two listings
    // compare equal whatever order the directory gives.
    for (const auto& entry : fs::recursive_directory_iterator(folder, error))
        names.push_back(fs::relative(entry.path(), folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

std::string CheckPreviews(const uint8_t* data, std::size_t size)
{
    ScratchDirectory scratch;
    const fs::path work = fs::path(scratch.Path()) / "work";
    fs::create_directory(work);
    const std::string errPath = scratch.File("stderr.txt");
    if (!WriteWholeFile((work / "sprite.spr").string(), data, size))
        return "the input could not be stored";
    const std::string sprite = (work / "sprite.spr").string();
    struct Preview {
        std::vector<std::string> args;
        const char* output;
    };
    const Preview previews[] = {
        {{"sheet", "sprite.spr", "sheet.png"}, "sheet.png"},
        {{"anim", "sprite.spr", "anim.webp"}, "anim.webp"},
        {{"view", "sprite.spr", "-o", "page.html"}, "page.html"},
        {{"unpack", "sprite.spr", "unpacked", "--as", SpriteNameFor(sprite)}, "unpacked"},
    };
    const std::vector<std::string> before = Listing(work);
    for (const Preview& preview : previews) {
        const std::string what = "sprtool " + preview.args[0];
        const Outcome outcome = RunSprtool(preview.args, work.string(), errPath);
        // An end by SIGALRM is read as the time limit being passed.
        if (outcome.signal == SIGALRM)
            return what + " ran past " + std::to_string(kSecondsPerPreview) + " s";
        if (outcome.signal != 0)
            return what + " was ended by signal " + std::to_string(outcome.signal) + ": " + outcome.err;
        // Success must leave the named output, which is then removed so that the listing check and
        // the next preview see the folder as it began.
        if (outcome.status == 0) {
            std::error_code error;
            if (!fs::exists(work / preview.output, error))
                return what + " succeeded without writing " + preview.output;
            fs::remove_all(work / preview.output, error);
        } else if (outcome.status == 1) {
            // Warnings may come first; the failure is the last line.
            const std::string& err = outcome.err;
            // Finds where the last line starts, searching before err's own final newline: for
            // "w\nsprtool: bad\n" the search from the second-last character finds the newline at
            // index 1, so the line starts at 2.
            const std::size_t lastLine = err.size() < 2 ? std::string::npos : err.rfind('\n', err.size() - 2);
            const std::size_t start = lastLine == std::string::npos ? 0 : lastLine + 1;
            if (err.empty() || err.back() != '\n' || err.compare(start, 9, "sprtool: ") != 0)
                return what + " failed without its line: " + err;
        } else {
            return what + " ended with status " + std::to_string(outcome.status) + ": " + outcome.err;
        }
        // Any file added or removed beyond the output is a finding.
        if (Listing(work) != before)
            return what + " left files behind";
    }
    return std::string();
}
