#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Builds a lossless animated WebP with libwebp's animation encoder.
class WebpAnimWriter {
public:
    // loopCount 0 plays forever.
    WebpAnimWriter(int width, int height, int loopCount);
    ~WebpAnimWriter();
    WebpAnimWriter(const WebpAnimWriter&) = delete;
    WebpAnimWriter& operator=(const WebpAnimWriter&) = delete;

    // Adds a frame of width x height RGBA pixels shown for durationMs.
    // False (see Error) when the encoder refuses it.
    bool AddFrame(const std::vector<uint8_t>& rgba, int durationMs);
    // The whole file, or false.
    bool Finish(std::string& bytes);
    const std::string& Error() const { return error_; }

private:
    struct Encoder;
    int width_;
    int height_;
    int timestampMs_ = 0;
    Encoder* encoder_;
    std::string error_;
};
