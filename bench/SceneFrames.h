#pragma once
// The scene's frames as the encoder benchmarks take them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "SceneFigure.h"
#include "image/FrameEncoder.h"
#include "image/PixelFormat.h"

namespace scene_figure {

// The scene's 80 frames (SceneFigure.h) with their shadow drawings, in 5:6:5,
// and the lengths in words of the frames an import makes of them.
struct SceneFrames {
    std::vector<std::vector<uint32_t>> images, shadows;
    std::vector<std::size_t> fullWords, halfWords;

    SceneFrames()
    {
        pixelFormat565 = 1;
        InitPixelTables();
        FrameEncodeBuffer buffer;
        for (int facing = 0; facing < kFigureFacings; ++facing)
            for (int step = 0; step < kFigureSteps; ++step) {
                images.push_back(FigureImage(facing, step));
                shadows.push_back(FigureShadow(facing, step));
                const auto words = [](EncodedFrame* frame) {
                    const std::size_t count = MemSize(frame) / sizeof(uint16_t);
                    ReleaseEncodedFrame(frame);
                    return count;
                };
                fullWords.push_back(words(
                    EncodeMergedFrame(images.back().data(), shadows.back().data(), kFigureSide, kFigureSide, buffer)));
                halfWords.push_back(words(
                    EncodeHalfFrame(images.back().data(), shadows.back().data(), kFigureSide, kFigureSide, buffer)));
            }
    }
};

inline const SceneFrames& Scene()
{
    static const SceneFrames scene;
    return scene;
}

} // namespace scene_figure
