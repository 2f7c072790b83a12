/*
 * Keeps the calling thread's import observer. Each scoped installer saves the previous observer
 * and restores it when destroyed, so installs nest.
 */
#include "sprite/SpriteImportObserver.h"

namespace {

thread_local SpriteImportObserver* currentObserver = nullptr;

} // namespace

SpriteImportObserver* CurrentSpriteImportObserver()
{
    return currentObserver;
}

ScopedSpriteImportObserver::ScopedSpriteImportObserver(SpriteImportObserver* observer) : previous_(currentObserver)
{
    currentObserver = observer;
}

ScopedSpriteImportObserver::~ScopedSpriteImportObserver()
{
    currentObserver = previous_;
}
