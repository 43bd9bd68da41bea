/*
 * A wizard page that picks a transformation method and edits what that method needs. The method
 * combo box's index selects the page of the stacked widget with the same index: first the affine
 * step list, then the coordinate system sheet. The second coordinate system is kept in FSecond.
 * Its caption and a direction-dependent description are shown in the read-only edit and memo. Init
 * stores the catalog and database system and makes the database system the second one.
 */
#include "plankat/ui/TransformationPage.h"

#include "plankat/geometry/TransformData.h"
#include "plankat/gml/TransformationSetup.h"
#include "plankat/ui/QtText.h"
#include "plankat/ui/TransformControl.h"
#include "plankat/ui/UserQuestions.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextCursor>
#include <QVBoxLayout>

namespace Plankat {

TTransformationPage::TTransformationPage(TDirection aDirection, QWidget* aParent)
    : QWidget(aParent), FDirection(aDirection)
{
    auto* layout = new QVBoxLayout(this);
    auto* methodRow = new QHBoxLayout;
    methodRow->addWidget(new QLabel("Метод трансформации:"));
    FMethodBox = new QComboBox;
    FMethodBox->setObjectName("TransformationTypeComboBox");
    // Combo items and stacked pages are matched only by index. cTransformationMethodNames must
    // therefore list the affine method first and the coordinate system method second, the order
    // the pages are added in.
    for (const char* name : cTransformationMethodNames)
        FMethodBox->addItem(QString::fromUtf8(name));
    methodRow->addWidget(FMethodBox, 1);
    layout->addLayout(methodRow);

    FMethodPages = new QStackedWidget;
    FMethodPages->setObjectName("TransformationTypePageControl");
    layout->addWidget(FMethodPages, 1);

    FAffineControl = new TTransformControl;
    FAffineControl->setObjectName("Transform");
    FMethodPages->addWidget(FAffineControl);

    auto* cs = new QWidget;
    cs->setObjectName("SCTransformationTabSheet");
    auto* csLayout = new QGridLayout(cs);
    csLayout->setContentsMargins(0, 0, 0, 0);
    // The label depends on the direction: import shows the source system, export the target.
    csLayout->addWidget(new QLabel(aDirection == tdImport ? "Исходная система координат:" : "Целевая система координат:"),
                        0, 0, 1, 3);
    FCsEdit = new QLineEdit;
    FCsEdit->setObjectName("CsEdit");
    FCsEdit->setReadOnly(true);
    csLayout->addWidget(FCsEdit, 1, 0);
    auto* editButton = new QPushButton("Изменить...");
    editButton->setObjectName("CsEditButton");
    csLayout->addWidget(editButton, 1, 1);
    auto* resetButton = new QPushButton("Сбросить");
    resetButton->setObjectName("CSResetButton");
    csLayout->addWidget(resetButton, 1, 2);
    FCsMemo = new QPlainTextEdit;
    FCsMemo->setObjectName("CsMemo");
    FCsMemo->setReadOnly(true);
    csLayout->addWidget(FCsMemo, 2, 0, 1, 3);
    csLayout->setRowStretch(2, 1);
    csLayout->setColumnStretch(0, 1);
    FMethodPages->addWidget(cs);

    // Only the combo box drives the page shown. SetMethod also goes through the combo box, so the
    // page always follows.
    connect(FMethodBox, &QComboBox::currentIndexChanged, FMethodPages, &QStackedWidget::setCurrentIndex);
    connect(editButton, &QPushButton::clicked, this, &TTransformationPage::EditSecond);
    // "Сбросить" redraws the stored FSecond and does not change it.
    connect(resetButton, &QPushButton::clicked, this, &TTransformationPage::ShowSecond);
    // This is set after the connect, so the stacked widget follows the initial method.
    FMethodBox->setCurrentIndex(tmAffine);
}

void TTransformationPage::Init(TCoordinateSystemCatalog* aCatalog, const TCoordinateReferenceDef& aDatabase)
{
    FCatalog = aCatalog;
    FDatabase = aDatabase;
    SetSecond(aDatabase);
}

int TTransformationPage::Method() const { return FMethodBox->currentIndex(); }

void TTransformationPage::SetMethod(int aMethod) { FMethodBox->setCurrentIndex(aMethod); }

void TTransformationPage::GetAffine(TTransformData& aData) const { FAffineControl->GetData(aData); }

void TTransformationPage::SetAffine(const TTransformData& aData) { FAffineControl->SetData(aData); }

void TTransformationPage::SetSecond(const TCoordinateReferenceDef& aReference)
{
    FSecond = aReference;
    ShowSecond();
}

void TTransformationPage::ShowSecond()
{
    FCsEdit->setText(ToQString(FSecond.Caption));
    // Export and import build their text differently from the same two systems. Each line's CRLF
    // is turned into LF before the lines are joined.
    const auto lines = FDirection == tdExport ? ExportTransformationMemo(FDatabase, FSecond)
                                              : ImportTransformationMemo(FDatabase, FSecond);
    QStringList text;
    for (const std::string& line : lines)
        text << ToQString(line).replace("\r\n", "\n");
    FCsMemo->setPlainText(text.join('\n'));
    // The cursor moves to the start so the memo shows the first line rather than the last.
    FCsMemo->moveCursor(QTextCursor::Start);
    FCsMemo->ensureCursorVisible();
}

void TTransformationPage::EditSecond()
{
    // Before Init provides a catalog, the button does nothing.
    if (!FCatalog)
        return;
    // The editor works on a copy. FSecond changes only when the editor returns true; an exception
    // is shown as an error and leaves FSecond as it was.
    TCoordinateReferenceDef edited = FSecond;
    try {
        if (UserQuestions().EditCoordinateSystem(this, *FCatalog, edited))
            SetSecond(edited);
    } catch (const std::exception& e) {
        UserQuestions().ShowError(this, ToQString(e.what()));
    }
}

} // namespace Plankat
