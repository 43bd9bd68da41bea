#pragma once
// Drives windows that a test cannot reach directly: modal dialogs and message boxes opened inside a
// call. Rules are checked every few milliseconds while any event loop runs.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace PlankatUiTest {

// Types the text into the widget key by key, as a keyboard would (any script, not only ASCII).
inline void TypeText(QWidget* aWidget, const QString& aText)
{
    for (QChar c : aText)
        QTest::sendKeyEvent(QTest::Click, aWidget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

class TDialogDriver {
public:
    TDialogDriver()
    {
        FTimer.setInterval(5);
        QObject::connect(&FTimer, &QTimer::timeout, [this] { Tick(); });
        FTimer.start();
    }

    // Runs anAction once, from the event loop, on the first visible window for which aMatch holds
    // (the action may open a nested event loop; the driver keeps running inside it).
    void Once(std::function<bool(QWidget*)> aMatch, std::function<void(QWidget*)> anAction)
    {
        FRules.push_back({std::move(aMatch), std::move(anAction), false});
    }
    // Runs anAction once on the first visible window of type T.
    template <class T>
    void OnceFor(std::function<void(T*)> anAction)
    {
        Once([](QWidget* w) { return qobject_cast<T*>(w) != nullptr; },
             [anAction](QWidget* w) { anAction(qobject_cast<T*>(w)); });
    }

    // Every message box is recorded as "title|text" and answered with the first of aButtons it offers.
    std::vector<std::string> Messages;
    std::vector<QMessageBox::StandardButton> FAnswers{QMessageBox::Yes, QMessageBox::Ok};

private:
    struct TRule {
        std::function<bool(QWidget*)> Match;
        std::function<void(QWidget*)> Action;
        bool Done;
    };

    void Tick()
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible())
                continue;
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                if (box->property("answered").toBool())
                    continue;
                box->setProperty("answered", true);
                Messages.push_back((box->windowTitle() + "|" + box->text()).toStdString());
                for (auto b : FAnswers)
                    if (QAbstractButton* button = box->button(b)) {
                        QPointer<QAbstractButton> p(button);
                        QTimer::singleShot(0, [p] {
                            if (p)
                                p->click();
                        });
                        break;
                    }
                continue;
            }
            for (auto& rule : FRules)
                if (!rule.Done && rule.Match(w)) {
                    rule.Done = true;
                    QPointer<QWidget> p(w);
                    auto action = rule.Action;
                    QTimer::singleShot(0, [p, action] {
                        if (p)
                            action(p);
                    });
                }
        }
    }

    QTimer FTimer;
    std::vector<TRule> FRules;
};

} // namespace PlankatUiTest
