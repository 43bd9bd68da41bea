#pragma once
// Driving windows from a test: typing text as a keyboard would, a handler that runs once the next
// modal window of a type is open (inside its event loop), fills it in and closes it, and a driver of
// rules for windows a test cannot reach directly (dialogs and message boxes opened inside a call).
#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace PlankatUiTest {

// Handlers still waiting for their window.
inline std::vector<QPointer<QTimer>>& PendingModalHandlers()
{
    static std::vector<QPointer<QTimer>> pending;
    return pending;
}

// Drops the handlers whose window never opened; returns how many there were.
inline int CancelPendingModalHandlers()
{
    int count = 0;
    for (QPointer<QTimer>& timer : PendingModalHandlers())
        if (timer && timer->isActive()) {
            ++count;
            delete timer.data();
        }
    PendingModalHandlers().clear();
    return count;
}

template <class TWindow>
void OnModal(std::function<void(TWindow&)> aHandler)
{
    auto* timer = new QTimer;
    PendingModalHandlers().push_back(timer);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, aHandler] {
        auto* window = qobject_cast<TWindow*>(QApplication::activeModalWidget());
        if (!window || !window->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        aHandler(*window);
    });
    timer->start();
}

// Shows the window and makes it the active one, so that its keyboard shortcuts work.
inline void ShowActive(QWidget& aWindow)
{
    aWindow.show();
    aWindow.activateWindow();
    if (!QTest::qWaitForWindowActive(&aWindow))
        qWarning("window not active");
}

// Types aText into aWidget key by key, as the user would (any Unicode text, not only ASCII).
inline void TypeText(QWidget* aWidget, const QString& aText)
{
    for (QChar c : aText) {
        if (c.unicode() < 0x80)
            QTest::keyClick(aWidget, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, aWidget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Replaces the text of a line edit as the user would: select all, erase, type.
inline void ReplaceText(QLineEdit* anEdit, const QString& aText)
{
    anEdit->selectAll();
    QTest::keyClick(anEdit, Qt::Key_Backspace);
    TypeText(anEdit, aText);
}

// The button of a window whose text is aText, or nullptr.
inline QAbstractButton* FindButton(QWidget& aWindow, const QString& aText)
{
    for (QAbstractButton* button : aWindow.findChildren<QAbstractButton*>())
        if (button->text() == aText)
            return button;
    return nullptr;
}

// The push button of a window with the UTF-8 text aText (a test failure when there is none).
inline QPushButton& Button(QWidget& aWindow, const char* aText)
{
    auto* button = qobject_cast<QPushButton*>(FindButton(aWindow, QString::fromUtf8(aText)));
    if (!button)
        ADD_FAILURE() << "no button " << aText;
    return *button;
}

// Answers the next message box with the button aButton and keeps its text in aText.
inline void AnswerMessage(std::string& aText, const QString& aButton = QStringLiteral("ОК"))
{
    OnModal<QMessageBox>([&aText, aButton](QMessageBox& aBox) {
        aText = aBox.text().toStdString();
        if (QAbstractButton* button = FindButton(aBox, aButton))
            button->click();
        else
            aBox.reject();
    });
}

// Runs rules on the visible windows every few milliseconds while any event loop runs; answers every
// message box.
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
