/*
 * Wraps libwebp's animation encoder to build a lossless animated WebP. The constructor sets the
 * loop count, forbids mixing lossy and lossless frames and makes a lossless frame config. AddFrame
 * imports each RGBA frame and adds it at a running timestamp, then moves the timestamp on by the
 * frame's duration. Finish adds the closing empty frame at the final timestamp, which gives the
 * last frame its duration, and then assembles the file. Any failure is kept in error_. If the
 * encoder was never created, both AddFrame and Finish return false.
 */
#include "sprtool/inspect/WebpAnimWriter.h"

#include <webp/encode.h>
#include <webp/mux.h>

// The header only names this struct, so the libwebp types stay in this file.
struct WebpAnimWriter::Encoder {
    WebPAnimEncoder* encoder = nullptr;
    WebPConfig config;
};

WebpAnimWriter::WebpAnimWriter(int width, int height, int loopCount)
    : width_(width), height_(height), encoder_(new Encoder())
{
    WebPAnimEncoderOptions options;
    if (!WebPAnimEncoderOptionsInit(&options) || !WebPConfigInit(&encoder_->config)) {
        error_ = "libwebp version mismatch";
        return;
    }
    options.anim_params.loop_count = loopCount;
    options.allow_mixed = 0;
    encoder_->config.lossless = 1;
    // Null here leaves error_ set and makes every later call return false.
    encoder_->encoder = WebPAnimEncoderNew(width, height, &options);
    if (encoder_->encoder == nullptr)
        error_ = "the WebP animation encoder could not be created";
}

WebpAnimWriter::~WebpAnimWriter()
{
    if (encoder_->encoder != nullptr)
        WebPAnimEncoderDelete(encoder_->encoder);
    delete encoder_;
}

bool WebpAnimWriter::AddFrame(const std::vector<uint8_t>& rgba, int durationMs)
{
    if (encoder_->encoder == nullptr)
        return false;
    WebPPicture picture;
    if (!WebPPictureInit(&picture)) {
        error_ = "libwebp version mismatch";
        return false;
    }
    picture.use_argb = 1;
    picture.width = width_;
    picture.height = height_;
    // The stride is width_*4 bytes; rgba must hold width_ by height_ RGBA pixels.
    bool added = WebPPictureImportRGBA(&picture, rgba.data(), width_ * 4) &&
                 WebPAnimEncoderAdd(encoder_->encoder, &picture, timestampMs_, &encoder_->config);
    if (!added)
        error_ = WebPAnimEncoderGetError(encoder_->encoder);
    WebPPictureFree(&picture);
    // The timestamp is each frame's start. It advances even after a failed add.
    timestampMs_ += durationMs;
    return added;
}

bool WebpAnimWriter::Finish(std::string& bytes)
{
    if (encoder_->encoder == nullptr)
        return false;
    WebPData data;
    WebPDataInit(&data);
    // Adding a null frame at the end timestamp closes the animation, so the last frame lasts its
    // durationMs.
    if (!WebPAnimEncoderAdd(encoder_->encoder, nullptr, timestampMs_, nullptr) ||
        !WebPAnimEncoderAssemble(encoder_->encoder, &data)) {
        error_ = WebPAnimEncoderGetError(encoder_->encoder);
        return false;
    }
    bytes.assign(reinterpret_cast<const char*>(data.bytes), data.size);
    WebPDataClear(&data);
    return true;
}
