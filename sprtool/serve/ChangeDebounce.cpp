/*
 * Keeps the times of the first and the latest change since the last take; DueAt derives the
 * deadline from them, and TakeIfDue clears the first so the next Changed starts a new batch.
 */
#include "sprtool/serve/ChangeDebounce.h"

#include <algorithm>

ChangeDebounce::ChangeDebounce(double quietSeconds, double longestWaitSeconds)
    : quietSeconds_(quietSeconds), longestWaitSeconds_(longestWaitSeconds)
{
}

void ChangeDebounce::Changed(double now)
{
    if (!first_)
        first_ = now;
    last_ = now;
}

std::optional<double> ChangeDebounce::DueAt() const
{
    if (!first_)
        return std::nullopt;
    // Example: with quiet 0.15 and longest 1.0, a first change at 10.0 and a last at 10.9 give
    // min(11.05, 11.0) = 11.0.
    return std::min(last_ + quietSeconds_, *first_ + longestWaitSeconds_);
}

bool ChangeDebounce::TakeIfDue(double now)
{
    const std::optional<double> due = DueAt();
    if (!due || now < *due)
        return false;
    first_.reset();
    return true;
}
