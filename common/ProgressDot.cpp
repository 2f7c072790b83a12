/*
 * Writes each dot unflushed and flushes only when at least kShowDotsWithinMs has passed since the
 * last flush by any thread.
 */
#include "common/ProgressDot.h"

#include <atomic>
#include <chrono>

#include "common/Messages.h"

namespace {

using Clock = std::chrono::steady_clock;

// Shared by every thread that prints to standard output itself.
std::atomic<Clock::rep> lastSent{0};

bool SendingDue()
{
    const Clock::rep now = Clock::now().time_since_epoch().count();
    const auto within = std::chrono::duration_cast<Clock::duration>(std::chrono::milliseconds(kShowDotsWithinMs));
    Clock::rep last = lastSent.load(std::memory_order_relaxed);
    // The compare-exchange lets only one of several threads that read the same old time claim the
    // flush.
    return now - last >= within.count() && lastSent.compare_exchange_strong(last, now, std::memory_order_relaxed);
}

} // namespace

void PrintProgressDot()
{
    if (SendingDue())
        EmitMessageAndFlush(MessageStream::Out, ".");
    else
        EmitMessage(MessageStream::Out, ".");
}
