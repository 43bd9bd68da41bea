#pragma once
// A handler run once from the event loop however often it was fired before: firing arms a
// zero-delay timer unless it is already armed.
#include <QObject>
#include <QTimer>

#include <functional>

namespace Plankat {

class TDelayedEvent : public QObject {
    Q_OBJECT
public:
    explicit TDelayedEvent(std::function<void()> aHandler, QObject* aParent = nullptr);

    void Fire();
    bool Fired() const { return FTimer.isActive(); }

private:
    std::function<void()> FHandler;
    QTimer FTimer;
};

} // namespace Plankat
