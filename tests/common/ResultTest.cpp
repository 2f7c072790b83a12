#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "common/Result.h"

namespace {

Result<std::unique_ptr<int>> MakeNumber(int value)
{
    if (value < 0)
        return Failure{"negative: " + std::to_string(value)};
    return std::make_unique<int>(value);
}

Result<void> Check(bool fine)
{
    if (!fine)
        return Failure{"not fine"};
    return {};
}

TEST(Result, HoldsTheValueOrTheReason)
{
    Result<std::unique_ptr<int>> made = MakeNumber(7);
    ASSERT_TRUE(made);
    EXPECT_EQ(made.Reason(), "");
    // A value that can only be moved is handed over whole.
    const std::unique_ptr<int> number = std::move(made).Value();
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(*number, 7);

    const Result<std::unique_ptr<int>> refused = MakeNumber(-2);
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.Reason(), "negative: -2");

    // A string value is not mistaken for a reason.
    const Result<std::string> text = std::string("a value");
    ASSERT_TRUE(text);
    EXPECT_EQ(text.Value(), "a value");
}

// A failure that tells more than its reason keeps all of it.
TEST(Result, AFailureOfItsOwnTypeKeepsWhatItTells)
{
    struct AtLine : Failure {
        int line = 0;
    };
    const Result<int, AtLine> failed = AtLine{{"no number"}, 12};
    EXPECT_FALSE(failed);
    EXPECT_EQ(failed.Reason(), "no number");
    EXPECT_EQ(failed.Failure().line, 12);
    const Result<int, AtLine> made = 3;
    ASSERT_TRUE(made);
    EXPECT_EQ(made.Value(), 3);
    EXPECT_EQ(made.Reason(), "");
}

TEST(Result, VoidIsSuccessOrTheReason)
{
    const Result<void> fine = Check(true);
    EXPECT_TRUE(fine);
    EXPECT_EQ(fine.Reason(), "");
    const Result<void> failed = Check(false);
    EXPECT_FALSE(failed);
    EXPECT_EQ(failed.Reason(), "not fine");
}

} // namespace
