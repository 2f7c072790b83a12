/*
 * Checks the frame's height word and its h row offsets against the allocator block's size, then
 * points rows at the offsets, the run words and the block's end.
 */
#include "render/FrameRows.h"

#include "common/Memory.h"

bool OpenFrameRows(const EncodedFrame* frame, int32_t h, FrameRows& rows)
{
    if (frame == nullptr || h <= 0)
        return false;
    const std::size_t words = MemSize(frame) / sizeof(uint16_t);
    if (words < 1 || frame[0] != h || words < 1 + static_cast<std::size_t>(h))
        return false;
    rows.rowOffsets = frame + 1;
    rows.runData = frame + 1 + h;
    rows.end = frame + words;
    return true;
}
