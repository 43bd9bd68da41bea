/*
 * Builds the modal password dialog from a notice, a masked line edit, and OK and Cancel buttons
 * wired to accept and reject. ExecutePasswordDialog builds the dialog only when a widget
 * application exists. It runs the dialog on the stack and hands back the field's text as UTF-8
 * only when the user accepts. An anonymous proxy style, set on the field alone, changes two style
 * hints so the mask character is '*' and appears at once.
 */
#include "plankat/ui/QueryPasswordForm.h"

#include "plankat/ui/QtText.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QVBoxLayout>

namespace Plankat {

namespace {

// The application's style, except that password fields mask every character with "*" without delay.
class TStarPasswordStyle : public QProxyStyle {
public:
    explicit TStarPasswordStyle(QObject* anOwner) { setParent(anOwner); }
    int styleHint(StyleHint aHint, const QStyleOption* anOption, const QWidget* aWidget,
                  QStyleHintReturn* aReturn) const override
    {
        // The password-character hint is answered with a character code, so returning '*' makes
        // the field draw asterisks.
        if (aHint == SH_LineEdit_PasswordCharacter)
            return '*';
        // A zero mask delay hides each typed character immediately instead of showing it briefly
        // first.
        if (aHint == SH_LineEdit_PasswordMaskDelay)
            return 0;
        // Every other hint falls through to the proxied application style, so the field otherwise
        // looks like the rest.
        return QProxyStyle::styleHint(aHint, anOption, aWidget, aReturn);
    }
};

} // namespace

TQueryPasswordForm::TQueryPasswordForm(QWidget* aParent, const std::string& aCaption)
    : QDialog(aParent),
      FNotice(new QLabel(ToQString("ВНИМАНИЕ! Для выполнения данной операции необходимо знание пароля. "
                                   "Введите пароль и нажмите кнопку \"OK\""),
                         this)),
      FPasswordEdit(new QLineEdit(this)), FOkButton(new QPushButton(ToQString("ОК"), this)),
      FCancelButton(new QPushButton(ToQString("Отмена"), this))
{
    setObjectName("QueryPasswordForm");
    setWindowTitle(ToQString(aCaption.empty() ? "Запрос пароля" : aCaption));
    FNotice->setObjectName("Notice");
    FNotice->setWordWrap(true);
    FNotice->setMinimumWidth(380);
    FPasswordEdit->setObjectName("PasswordEdit");
    FPasswordEdit->setEchoMode(QLineEdit::Password);
    // The mask character is the style's choice (often a bullet); this field shows "*" at once.
    // The dialog owns the style and deletes it after the field (its children go in creation order).
    FPasswordEdit->setStyle(new TStarPasswordStyle(this));
    FOkButton->setObjectName("OkButton");
    // As the default button, OK is triggered by Enter in the field, so typing the password and
    // pressing Enter accepts.
    FOkButton->setDefault(true);
    FCancelButton->setObjectName("CancelButton");

    auto* field = new QFormLayout;
    field->addRow(ToQString("Пароль:"), FPasswordEdit);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(FOkButton);
    buttons->addWidget(FCancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FNotice);
    layout->addLayout(field);
    layout->addLayout(buttons);
    // With a fixed size constraint, the dialog takes its layout's size hint and cannot be resized;
    // the notice's minimum width of 380 sets the width.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(FOkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(FCancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // Focus goes to the field before exec, so the user can type at once.
    FPasswordEdit->setFocus();
}

std::string TQueryPasswordForm::Password() const { return ToUtf8(FPasswordEdit->text()); }

bool ExecutePasswordDialog(QWidget* aParent, const std::string& aCaption, std::string& aText)
{
    if (!HasWidgetApplication())
        return false; // nobody to ask: refused
    TQueryPasswordForm form(aParent, aCaption);
    // Cancel, Escape and the close box all reject; aText is then left as the caller passed it.
    if (form.exec() != QDialog::Accepted)
        return false;
    // aText is written only on acceptance, after the dialog has closed but before the stack object
    // is destroyed.
    aText = form.Password();
    return true;
}

} // namespace Plankat
