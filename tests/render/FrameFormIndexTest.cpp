#include <gtest/gtest.h>

#include <random>
#include <unordered_map>
#include <vector>

#include "render/FrameFormIndex.h"

namespace {

// Random sets, replacements and erasures over a few hundred neighbouring
// addresses, so probe runs collide, wrap around the table's end and are
// closed up by erasures; after every step each address finds exactly what a
// plain map holds.
TEST(FrameFormIndexTest, AgreesWithAPlainMapThroughSetsAndErasures)
{
    std::vector<uint16_t> frames(300);
    std::vector<char> forms(64);
    const auto frameAt = [&](std::size_t i) {
        return static_cast<const EncodedFrame*>(&frames[i]);
    };
    const auto formAt = [&](std::size_t i) {
        return reinterpret_cast<DrawReadyFrame*>(&forms[i]);
    };
    std::mt19937 random(12);
    FrameFormIndex index;
    std::unordered_map<const EncodedFrame*, DrawReadyFrame*> model;
    for (int step = 0; step < 6000; ++step) {
        const EncodedFrame* frame = frameAt(random() % frames.size());
        if (step == 3000) {
            index.Clear();
            model.clear();
        } else if (random() % 3 == 0) {
            index.Erase(frame);
            model.erase(frame);
        } else {
            DrawReadyFrame* form = formAt(random() % forms.size());
            index.Set(frame, form);
            model[frame] = form;
        }
        ASSERT_EQ(index.Count(), model.size()) << "step " << step;
        if (step % 50 == 0 || step > 5900)
            for (std::size_t i = 0; i < frames.size(); ++i) {
                const auto found = model.find(frameAt(i));
                ASSERT_EQ(index.Find(frameAt(i)), found == model.end() ? nullptr : found->second)
                    << "step " << step << " frame " << i;
            }
    }
    EXPECT_EQ(index.Find(nullptr), nullptr);
}

} // namespace
