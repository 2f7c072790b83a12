// sprtool serve: a live preview of a folder's sprites in the browser, rebuilt
// as their scripts and frames are saved.
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "sprtool/CommandLine.h"
#include "sprtool/SprtoolCommand.h"
#include "sprtool/batch/ChildProcess.h"
#include "sprtool/serve/ChangeDebounce.h"
#include "sprtool/serve/ChangeFeed.h"
#include "sprtool/serve/FolderWatcher.h"
#include "sprtool/serve/LiveRebuild.h"
#include "sprtool/serve/PreviewServer.h"
#include "sprtool/serve/RequestGuard.h"
#include "sprtool/serve/SpriteCatalog.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

const CommandSyntax kSyntax{
    "usage: sprtool serve DIR [--port N] [--host ADDRESS] [--open]\n"
    "\n"
    "Serves the sprites of DIR to a browser on this machine: an index of every\n"
    "sprite (each description script and every other .spr file), and the\n"
    "viewer page of `sprtool view` for each, made when first opened. It watches\n"
    "DIR and its frame folders; a saved script, import, frame, shadow or\n"
    "half-size file is rebuilt as `sprtool build` would (only what is out of\n"
    "date, checked), and every open page redraws in place, keeping its view. A\n"
    "failed conversion shows check's findings beside the last good picture.\n"
    "The address takes the view page's form: http://127.0.0.1:PORT/?file=NAME&\n"
    "action=ACTION&direction=D&frame=F&zoom=Z&ground=...&overlays=...&paused=1\n"
    "Ctrl-C stops it.\n"
    "\n"
    "  --port N        the port to listen on (default 8000; 0 for any free one)\n"
    "  --host ADDRESS  the address to listen on (default 127.0.0.1); any other\n"
    "                  lets other machines see DIR's sprites\n"
    "  --open          open the index in the desktop's browser\n",
    1,
    {"--open"},
    {"--port", "--host"}};

// A batch becomes due 0.15 s after the last change, but never later than 1 s after its first, so
// saving every 0.1 s still rebuilds about once a second.
constexpr double kQuietSeconds = 0.15;
constexpr double kLongestWaitSeconds = 1.0;

int ParsePort(const std::string& text)
{
    // Digits only and at most five of them keep stoi from throwing; "65536" passes the length
    // check and is caught by the range test.
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(text) > 65535)
        throw UsageError("--port needs a number from 0 to 65535, not '" + text + "'");
    return std::stoi(text);
}

// The desktop's browser, started and left alone: it is no child to wait for.
void OpenInBrowser(const std::string& url)
{
    const UnblockedSpawnAttributes attributes;
    char* argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    // posix_spawnp searches PATH for xdg-open. The pid is never waited on, and only a failure to
    // start is reported.
    if (posix_spawnp(&pid, "xdg-open", nullptr, attributes.Get(), argv, environ) != 0)
        std::fprintf(stderr, "sprtool serve: cannot start xdg-open; open %s yourself\n", url.c_str());
}

// Stop signals arrive through a descriptor read in the main loop, never in a
// handler: they are blocked in every thread, which inherit the mask from here.
int BlockStopSignals()
{
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    // Called in Serve before any thread is created, so the server's and the rebuild's threads
    // start with these signals blocked.
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);
    // A signal ignored (as a shell does for a job started with &) would
    // never reach the descriptor.
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    // The descriptor is never read: the main loop only tests it for readability.
    const int fd = signalfd(-1, &stops, SFD_CLOEXEC | SFD_NONBLOCK);
    if (fd < 0)
        throw CommandFailure("signalfd", std::strerror(errno));
    return fd;
}

int Serve(const ParsedArgs& parsed)
{
    const fs::path dir = parsed.positionals[0];
    std::error_code error;
    // With the error_code form, a path that cannot be examined counts as false and is reported as
    // not a folder.
    if (!fs::is_directory(dir, error))
        throw CommandFailure(dir.string(), "is not a folder");
    const int port = ParsePort(parsed.Value("--port", "8000"));
    const std::string host = parsed.Value("--host", "127.0.0.1");
    if (!IsLoopbackHost(host))
        std::fprintf(stderr, "sprtool serve: warning: listening on %s lets other machines see the sprites of %s\n",
                     host.c_str(), dir.c_str());

    const int signals = BlockStopSignals();
    SpriteCatalog catalog(dir);
    // The first refresh, with no findings, fills the catalog before the server can take a request.
    catalog.Refresh({}, {});
    FolderWatcher watcher(dir);
    ChangeFeed feed;

    httplib::Server server;
    // Each open page holds a thread with its change stream.
    server.new_task_queue = [] {
        // 64 is the number of requests, open event streams included, that are served at once.
        return new httplib::ThreadPool(64);
    };
    // Idle keep-alive connections are closed after one second.
    server.set_keep_alive_timeout(1);
    // Only a non-loopback listen address becomes an extra allowed Host; for a loopback one, the
    // built-in names suffice.
    AddPreviewRoutes(server, catalog, feed, IsLoopbackHost(host) ? std::string() : host);
    // bind_to_any_port returns the port it got or -1; a fixed port yields that port or -1, so
    // bound is the real port either way.
    const int bound = port == 0 ? server.bind_to_any_port(host) : (server.bind_to_port(host, port) ? port : -1);
    if (bound < 0)
        throw CommandFailure(host + ":" + std::to_string(port),
                             "cannot listen there: " + std::string(std::strerror(errno)));
    // The port is already bound, so the address printed below is known while listening runs on its
    // own thread.
    std::thread listening([&server] {
        server.listen_after_bind();
    });

    const std::string shownHost = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    const std::string url = "http://" + shownHost + ":" + std::to_string(bound) + "/";
    std::printf("sprtool serve: %s shows %s (Ctrl-C stops)\n", url.c_str(), dir.c_str());
    std::fflush(stdout);
    if (parsed.Has("--open"))
        OpenInBrowser(url);

    LiveRebuild rebuild(dir, catalog, feed);
    // A full rebuild is asked for at once, before any file change.
    rebuild.Request(true);
    ChangeDebounce debounce(kQuietSeconds, kLongestWaitSeconds);
    bool convert = false;
    for (;;) {
        int timeoutMs = -1;
        // With a batch waiting, poll sleeps only until it is due, rounded up so it never wakes
        // early: due in 0.0401 s gives 41 ms, and past due gives 0. With none, -1 waits with no
        // limit.
        if (const auto due = debounce.DueAt())
            timeoutMs = std::max(0, static_cast<int>(std::ceil((*due - MonotonicSeconds()) * 1000.0)));
        pollfd fds[2] = {{signals, POLLIN, 0}, {watcher.Descriptor(), POLLIN, 0}};
        // EINTR only repeats the loop; any other poll error stops serving as Ctrl-C would.
        if (poll(fds, 2, timeoutMs) < 0 && errno != EINTR)
            break;
        // A readable stop signal ends the loop; the signal itself is left unread.
        if (fds[0].revents & POLLIN)
            break;
        if (fds[1].revents & POLLIN) {
            const FolderWatcher::Changes changes = watcher.ReadChanges();
            // Either kind of change restarts the quiet period. Only inputs make the batch convert,
            // so a touched .spr file alone just refreshes the catalog.
            if (changes.inputs || changes.spriteFiles)
                debounce.Changed(MonotonicSeconds());
            // convert gathers across events until the batch is taken.
            convert |= changes.inputs;
        }
        // Tested on every wake, a timeout with no events included, which is how a quiet batch
        // fires.
        if (debounce.TakeIfDue(MonotonicSeconds())) {
            // Request returns at once; the rebuild runs on its own thread while this loop keeps
            // watching.
            rebuild.Request(convert);
            convert = false;
        }
    }

    // The conversions first, so nothing more is written once this returns.
    rebuild.Stop();
    // Closing the feed ends every stream's wait, so their provider calls finish before the server
    // stops.
    feed.Close();
    server.stop();
    // listen_after_bind returns once stop has been called, so this join ends.
    listening.join();
    close(signals);
    return 0;
}

int Run(const std::vector<std::string>& args)
{
    return RunCommand(kSyntax, args, Serve);
}

// Constructed at static initialization with the command's name, its one-line help and Run.
const SprtoolCommandRegistrar kRegistrar({"serve", "serve a folder's sprites to the browser, rebuilt live", Run});

} // namespace
