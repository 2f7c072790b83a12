/*
 * Holds a mutex-guarded window of the last kKept messages, numbered by a running counter. Publish
 * appends a message and wakes every waiter. Each reader keeps its own seen number, so WaitAfter
 * hands it only the messages past that number.
 */
#include "sprtool/serve/ChangeFeed.h"

std::uint64_t ChangeFeed::Latest()
{
    std::lock_guard lock(mutex_);
    return latest_;
}

void ChangeFeed::Publish(std::string message)
{
    {
        std::lock_guard lock(mutex_);
        messages_.push_back(std::move(message));
        if (messages_.size() > kKept)
            messages_.pop_front();
        ++latest_;
    }
    changed_.notify_all();
}

std::optional<std::vector<std::string>> ChangeFeed::WaitAfter(std::uint64_t& seen, std::chrono::milliseconds wait)
{
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, wait, [&] {
        return closed_ || latest_ > seen;
    });
    if (closed_)
        return std::nullopt;
    std::vector<std::string> news;
    // The deque holds numbers latest_ - size + 1 through latest_. With latest_ 100 and 64 kept,
    // oldest is 37, so a reader at seen 10 gets 37 to 100 and never sees the dropped ones. With
    // nothing published yet, oldest is 1 and the loop does not run.
    const std::uint64_t oldest = latest_ - messages_.size() + 1;
    for (std::uint64_t number = std::max(seen + 1, oldest); number <= latest_; ++number)
        news.push_back(messages_[number - oldest]);
    seen = latest_;
    return news;
}

void ChangeFeed::Close()
{
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    changed_.notify_all();
}
