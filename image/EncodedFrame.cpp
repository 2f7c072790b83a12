/*
 * Makes encoded frames by copying words into blocks of the size-recording allocator, and converts
 * a loaded frame's colour words in place to the current pixel format. The conversion walks each
 * row's runs from its offset, and MemSize bounds every read and write. Both conversion and release
 * tell the shared observer first, so that derived forms are dropped before the words change.
 */
#include "image/EncodedFrame.h"

#include <cstring>

#include "image/PixelFormat.h"

namespace {

uint16_t FixColor(uint16_t color)
{
    // For 5:5:5 this keeps the low five bits and shifts the top ten bits down one, dropping the
    // lowest green bit.
    if (!pixelFormat565)
        color = static_cast<uint16_t>((color & 0xFFC0) >> 1 | (color & 0x1F));
    // Colour words may never be 0, so a colour that converts to 0 is stored as 1.
    return color == 0 ? 1 : color;
}

} // namespace

std::atomic<EncodedFrameReleaseObserver> encodedFrameReleaseObserver{nullptr};

EncodedFrame* NewEncodedFrame(const uint16_t* words, std::size_t count)
{
    EncodedFrame* frame = AllocateEncodedFrame(count);
    std::memcpy(frame, words, count * sizeof(uint16_t));
    return frame;
}

void FixFrameColors(EncodedFrame* frame)
{
    if (const EncodedFrameReleaseObserver observer = encodedFrameReleaseObserver.load(std::memory_order_acquire))
        observer(frame);
    // Frames come from files: every index is checked against the block's length.
    const std::size_t words = MemSize(frame) / sizeof(uint16_t);
    if (words == 0)
        return;
    const std::size_t height = frame[0];
    const std::size_t runData = 1 + height;
    for (std::size_t row = 0; row < height && 1 + row < words; ++row) {
        const uint16_t offset = frame[1 + row];
        if (offset == EMPTY_ROW)
            continue;
        std::size_t at = runData + offset;
        while (at < words) {
            const uint16_t header = frame[at++];
            const unsigned kind = RunKind(header);
            if (kind == RUN_OPAQUE) {
                for (unsigned n = RunCount(header); n > 0 && at < words; --n, ++at)
                    frame[at] = FixColor(frame[at]);
            } else if (kind == RUN_ALPHA) {
                if (at < words) {
                    frame[at] = FixColor(frame[at]);
                    ++at;
                }
            } else if (kind != RUN_TRANSPARENT && kind != RUN_SHADOW) {
                // Only this row's walk ends here; the next row starts again from its own offset.
                break; // unknown kind: its length cannot be known
            }
            if (IsRowEnd(header))
                break;
        }
    }
}
