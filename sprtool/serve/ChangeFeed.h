#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// The messages the server pushes to every open page (the names of sprites
// that changed), numbered so each page's stream sends each one once.
class ChangeFeed {
public:
    // The number of the latest message: a new reader starts after it.
    std::uint64_t Latest();
    void Publish(std::string message);
    // The messages after `seen` (which moves on to the last), waiting up to
    // `wait` for one; empty after a quiet wait, nullopt once closed.
    std::optional<std::vector<std::string>> WaitAfter(std::uint64_t& seen, std::chrono::milliseconds wait);
    // Ends every wait, now and later, so the streams close.
    void Close();

private:
    // A page that falls this far behind has missed nothing it cannot refetch.
    static constexpr std::size_t kKept = 64;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> messages_; // the last kKept, the newest numbered latest_
    std::uint64_t latest_ = 0;
    bool closed_ = false;
};
