#pragma once

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

class ChangeFeed;
class SpriteCatalog;

// The server's rebuilds, on a thread of their own so that requests and the
// stop signal are never kept waiting: each one runs `sprtool build`'s engine
// on DIR (only what is out of date, with its records and checks), gives the
// catalog what it found, and tells the pages which sprites changed. Requests
// made while one runs are gathered into the next.
class LiveRebuild {
public:
    LiveRebuild(const std::filesystem::path& dir, SpriteCatalog& catalog, ChangeFeed& feed);
    ~LiveRebuild(); // stops
    LiveRebuild(const LiveRebuild&) = delete;
    LiveRebuild& operator=(const LiveRebuild&) = delete;

    // Asks for a rebuild (`convert`) or only for a new look at the .spr files.
    void Request(bool convert);
    // Ends the conversions running (their programs too) and the thread.
    void Stop();

private:
    void Loop();
    void Rebuild(bool convert);

    std::filesystem::path dir_;
    SpriteCatalog& catalog_;
    ChangeFeed& feed_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool pending_ = false;
    bool convert_ = false;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};
