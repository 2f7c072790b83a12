#pragma once

#include "sprite/Sprite.h"

// Lets a tool walk a group's import exactly as framesmith does, with the
// same tokenizer and grammar, without loading or encoding a frame: while an
// observer is installed on the calling thread, each sprite's Import hands it
// the parsed block and the frame names and returns what it returns.
struct ObservedSpriteImport {
    Sprite* sprite;                   // the parsed block: counts, size, hot point(s)
    int facings;                      // 1 for a plain sprite, kStoredFacings for a faced one
    const POINT* hotPoints;           // one per facing
    const FrameNameList* imageNames;  // one list per facing
    const FrameNameList* shadowNames; // one list per facing; null when the sprite takes no shadows
    bool whiteTransparent;            // encoded with white as the transparent colour
    bool missingImageStops;           // a missing image stops the conversion
};

class SpriteImportObserver {
public:
    virtual ~SpriteImportObserver() = default;
    // 1 to let the import go on, 0 to fail it.
    virtual int ObserveImport(const ObservedSpriteImport& import) = 0;
};

// The observer of the calling thread, or null (the sprites then import as usual).
SpriteImportObserver* CurrentSpriteImportObserver();

// Installs an observer for its lifetime.
class ScopedSpriteImportObserver {
public:
    explicit ScopedSpriteImportObserver(SpriteImportObserver* observer);
    ~ScopedSpriteImportObserver();
    ScopedSpriteImportObserver(const ScopedSpriteImportObserver&) = delete;
    ScopedSpriteImportObserver& operator=(const ScopedSpriteImportObserver&) = delete;

private:
    SpriteImportObserver* previous_;
};
