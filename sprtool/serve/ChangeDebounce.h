#pragma once

#include <optional>

// Gathers changes that come in quick succession (an editor saving a frame
// several times, a painter saving fifty) into one rebuild: it is due once the
// folder has been quiet for `quietSeconds`, or `longestWaitSeconds` after the
// first change, whichever comes first, so steady saving still shows.
class ChangeDebounce {
public:
    ChangeDebounce(double quietSeconds, double longestWaitSeconds);

    void Changed(double now);
    // When the gathered changes are due, or nullopt with none waiting.
    std::optional<double> DueAt() const;
    // Whether they are due at `now`; if so, they are taken and the next change starts anew.
    bool TakeIfDue(double now);

private:
    double quietSeconds_;
    double longestWaitSeconds_;
    std::optional<double> first_;
    double last_ = 0.0;
};
