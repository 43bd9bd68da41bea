/*
 * Fire starts the single-shot zero-interval timer only when it is idle, so several fires before
 * control returns to the event loop give one handler call; an empty handler is skipped.
 */
#include "plankat/ui/DelayedEvent.h"

namespace Plankat {

TDelayedEvent::TDelayedEvent(std::function<void()> aHandler, QObject* aParent)
    : QObject(aParent), FHandler(std::move(aHandler))
{
    FTimer.setSingleShot(true);
    FTimer.setInterval(0);
    connect(&FTimer, &QTimer::timeout, this, [this] {
        if (FHandler)
            FHandler();
    });
}

void TDelayedEvent::Fire()
{
    if (!FTimer.isActive())
        FTimer.start();
}

} // namespace Plankat
