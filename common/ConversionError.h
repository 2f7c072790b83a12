#pragma once

#include <stdexcept>
#include <string>

// Thrown by an import or a save that cannot go on at all. By the time it is
// thrown its message has been printed on standard output (and flushed), where
// the scripts that run framesmith read it; what() holds the same text.
// Everything the failed call had made is released, and the group or sprite it
// was filling can be destroyed or filled again.
class ConversionError : public std::runtime_error {
public:
    enum class Cause {
        CannotOpenFile,    // a script, an imported script or the sprite file being written
        NestedImport,      // an `import` inside an imported script
        MissingFacedFrame, // a frame image of a faced sprite that cannot be loaded
        PixelWithoutAlpha, // a pixel of alpha 0 whose colour is neither 0 nor the shadow key
        InvalidShadow,     // a shadow image whose background is neither white nor black
        FrameTooLarge,     // a frame whose row offsets do not fit in 16 bits
    };

    ConversionError(Cause cause, const std::string& message) : std::runtime_error(message), cause(cause) {}

    Cause GetCause() const noexcept { return cause; }

private:
    Cause cause;
};
