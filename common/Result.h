#pragma once

#include <cassert>
#include <optional>
#include <string>
#include <utility>

// How the library's own calls fail: they return a Result, which holds either
// the value or the reason it could not be made. The reason is a phrase for the
// caller to word into its message ("not a sprite file (...)"). Calls whose
// form the game's hosts rely on keep theirs.

// A failure on its way out of a call: `return Failure{"why"};` converts to the
// Result of any type.
struct Failure {
    std::string reason;
};

// A call whose failure tells more than its reason (the file it was about, say)
// names a failure type of its own that derives from Failure.
template <typename T, typename Failed = Failure>
class [[nodiscard]] Result {
public:
    Result(T value) : value_(std::move(value)) {}
    Result(Failed failure) : failure_(std::move(failure)) {}

    explicit operator bool() const { return value_.has_value(); }

    // Only on success.
    T& Value() &
    {
        assert(value_.has_value());
        return *value_;
    }
    const T& Value() const&
    {
        assert(value_.has_value());
        return *value_;
    }
    T&& Value() &&
    {
        assert(value_.has_value());
        return std::move(*value_);
    }

    // Empty on success.
    const std::string& Reason() const { return failure_.reason; }
    // Only on failure: everything it tells.
    const Failed& Failure() const
    {
        assert(!value_.has_value());
        return failure_;
    }

private:
    std::optional<T> value_;
    Failed failure_;
};

// A call that makes nothing: success, or the reason it failed.
template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Failure failure) : failed_(true), reason_(std::move(failure.reason)) {}

    explicit operator bool() const { return !failed_; }

    // Empty on success.
    const std::string& Reason() const { return reason_; }

private:
    bool failed_ = false;
    std::string reason_;
};
