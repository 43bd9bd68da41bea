#include "plankat/ui/UserQuestions.h"

#include "plankat/crs/CoordinateReference.h"
#include "plankat/crs/CoordinateSystemCatalog.h"
#include "plankat/support/Exceptions.h"
#include "plankat/ui/QtText.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace Plankat {

namespace {

QString Title(QWidget* aParent)
{
    return aParent && aParent->window() ? aParent->window()->windowTitle() : QString();
}

// A choice among the catalog's predefined systems and the local one.
bool ChooseCoordinateSystem(QWidget* aParent, TCoordinateSystemCatalog& aCatalog, TCoordinateReferenceDef& aReference)
{
    QDialog dialog(aParent);
    dialog.setWindowTitle("Выбор параметров проекции");
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel("Система координат:"));
    auto* list = new QComboBox;
    list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    list->setMinimumContentsLength(40);
    std::vector<TCoordinateReferenceDef> defs{TCoordinateReferenceDef{}};
    list->addItem("<Локальная система координат>");
    for (const auto& reference : aCatalog.PredefinedCoordinateReferences().Items()) {
        defs.push_back(reference->Def());
        list->addItem(ToQString(reference->GetCaption()));
    }
    for (size_t i = 0; i < defs.size(); ++i)
        if (defs[i].IsNull() ? aReference.IsNull() : defs[i].IsSame(aReference)) {
            list->setCurrentIndex(int(i));
            break;
        }
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText("ОК");
    buttons->button(QDialogButtonBox::Cancel)->setText("Отмена");
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    aReference = defs[size_t(list->currentIndex())];
    return true;
}

TUserQuestions DefaultQuestions()
{
    TUserQuestions q;
    q.ChooseFolder = [](QWidget* aParent, const QString& aTitle) {
        return ToUtf8(QFileDialog::getExistingDirectory(aParent, aTitle));
    };
    q.ChooseFiles = [](QWidget* aParent, const QString& aTitle, const QString& aFilter) {
        std::vector<std::string> files;
        for (const QString& file : QFileDialog::getOpenFileNames(aParent, aTitle, QString(), aFilter))
            files.push_back(ToUtf8(file));
        return files;
    };
    q.Inform = [](QWidget* aParent, const QString& aText) { QMessageBox::information(aParent, Title(aParent), aText); };
    q.ShowError = [](QWidget* aParent, const QString& aText) { QMessageBox::critical(aParent, Title(aParent), aText); };
    q.Confirm = [](QWidget* aParent, const QString& aText) {
        QMessageBox box(QMessageBox::Question, "Подтверждение", aText, QMessageBox::Yes | QMessageBox::No, aParent);
        box.button(QMessageBox::Yes)->setText("Да");
        box.button(QMessageBox::No)->setText("Нет");
        return box.exec() == QMessageBox::Yes;
    };
    q.OpenFile = [](const std::string& aPath) { QDesktopServices::openUrl(QUrl::fromLocalFile(ToQString(aPath))); };
    q.EditCoordinateSystem = ChooseCoordinateSystem;
    return q;
}

} // namespace

void RequireWidgetApplication(const char* aWhat)
{
    if (!HasWidgetApplication())
        throw Exception(std::string(aWhat) + " недоступен: программа работает без окон");
}

TUserQuestions& UserQuestions()
{
    static TUserQuestions questions = DefaultQuestions();
    return questions;
}

void ResetUserQuestions()
{
    UserQuestions() = DefaultQuestions();
}

} // namespace Plankat
