// sprtool serve's checks of a request before it is answered, and its
// gathering of quick saves into one rebuild.
#include <gtest/gtest.h>

#include <string>

#include "sprtool/serve/ChangeDebounce.h"
#include "sprtool/serve/RequestGuard.h"

TEST(ServeGuard, OnlyLoopbackHostsAreAnswered)
{
    struct Case {
        const char* host;
        bool accepted;
    };
    const Case cases[] = {
        {"127.0.0.1:8000", true},
        {"127.0.0.1", true},
        {"127.5.6.7:80", true},
        {"localhost:8000", true},
        {"LOCALHOST", true},
        {"app.localhost:8000", true},
        {"[::1]:8000", true},
        {"[::1]", true},
        // A rebinding page sends its own name, whatever address it resolves to.
        {"attacker.example:8000", false},
        {"127.0.0.1.attacker.example", false},
        {"localhost.attacker.example", false},
        {"128.0.0.1", false},
        {"0.0.0.0:8000", false},
        {"[::2]:8000", false},
        {"127.0.0.1:80x", false},
        {"[::1]x", false},
        {"", false},
        {":8000", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsLoopbackHost(c.host), c.accepted) << c.host;
}

TEST(ServeGuard, TheAddressListenedOnIsAlsoAccepted)
{
    EXPECT_TRUE(IsLoopbackHost("192.0.2.7:8000", "192.0.2.7"));
    EXPECT_FALSE(IsLoopbackHost("192.0.2.8:8000", "192.0.2.7"));
    EXPECT_FALSE(IsLoopbackHost("192.0.2.7:8000"));
}

TEST(ServeGuard, SpriteNamesArePlainFileNames)
{
    for (const char* name : {"gu03", "my unit", "gu03.v2", "x..y"})
        EXPECT_TRUE(IsPlainSpriteName(name)) << name;
    for (const std::string& name : {std::string(), std::string("."), std::string(".."), std::string("../gu03"),
                                    std::string("/etc/passwd"), std::string("3/gu03"), std::string(".built-from"),
                                    std::string("gu\0"
                                                "03",
                                                5)})
        EXPECT_FALSE(IsPlainSpriteName(name)) << name;
}

TEST(ChangeDebounce, QuickSavesGatherIntoOneRebuild)
{
    ChangeDebounce debounce(0.15, 1.0);
    EXPECT_FALSE(debounce.DueAt());
    EXPECT_FALSE(debounce.TakeIfDue(0.0));

    // Fifty saves 20 ms apart: never quiet, so due once the longest wait is up.
    int rebuilds = 0;
    double now = 10.0;
    for (int save = 0; save < 50; ++save, now += 0.02) {
        debounce.Changed(now);
        rebuilds += debounce.TakeIfDue(now) ? 1 : 0;
    }
    EXPECT_EQ(rebuilds, 0) << "the wait runs from the first save";
    rebuilds += debounce.TakeIfDue(11.0) ? 1 : 0;
    EXPECT_EQ(rebuilds, 1);
    EXPECT_FALSE(debounce.DueAt()) << "taken";

    // A lone save is due once the folder has been quiet a while.
    debounce.Changed(20.0);
    EXPECT_DOUBLE_EQ(*debounce.DueAt(), 20.15);
    EXPECT_FALSE(debounce.TakeIfDue(20.1));
    debounce.Changed(20.1);
    EXPECT_FALSE(debounce.TakeIfDue(20.2)) << "a later save moves it on";
    EXPECT_TRUE(debounce.TakeIfDue(20.25));
}
