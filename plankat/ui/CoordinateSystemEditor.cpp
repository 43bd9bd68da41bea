/*
 * Shows a modal dialog in which a coordinate reference is either picked from the catalog's
 * predefined list (page 0) or typed in as caption, format, parameters, bounds and axis swap (page
 * 1). It also keeps a process-wide registry of per-format editors, which the parameter page's
 * construct button opens. EditCoordinateSystem builds the form, runs it, and copies
 * FCoordinateReference back only when accept succeeds. The constructor builds both pages, fills
 * the list and the format box, shows the incoming description and picks the starting page.
 * FormatChosen keeps FCustomEditor and the construct button in step with the format box, and
 * accept validates whichever page is shown before closing.
 */
#include "plankat/ui/CoordinateSystemEditor.h"

#include "plankat/crs/CoordinateReference.h"
#include "plankat/crs/CoordinateSystemCatalog.h"
#include "plankat/support/Exceptions.h"
#include "plankat/support/Text.h"
#include "plankat/ui/MSKCoordinateSystemEditor.h"
#include "plankat/ui/Messages.h"
#include "plankat/ui/QtText.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <map>

namespace Plankat {

namespace {

// Row data of the list: the index of the catalog's reference, or cLocalRow.
const int cLocalRow = -1;

// Orders editor names by CompareTextLatin, so two names it reports as equal share one map entry
// and a lookup finds either spelling.
struct TLatinCaseLess {
    bool operator()(const std::string& a, const std::string& b) const { return CompareTextLatin(a, b) < 0; }
};

// The registry is a function-local static that is built on first use with the MSK editor already
// present, so a registration from another translation unit never runs before the map exists.
std::map<std::string, TCoordinateSystemCustomEditorPtr, TLatinCaseLess>& CustomEditors()
{
    static std::map<std::string, TCoordinateSystemCustomEditorPtr, TLatinCaseLess> editors{
        {"MSK", std::make_shared<TMSKCoordinateSystemEditor>()}};
    return editors;
}

} // namespace

void RegisterCoordinateSystemEditor(const std::string& aFormat, TCoordinateSystemCustomEditorPtr anEditor)
{
    // operator[] inserts or overwrites, so registering a name that is already present replaces its
    // editor; the name is stored as given, without trimming.
    CustomEditors()[aFormat] = std::move(anEditor);
}

TCoordinateSystemCustomEditorPtr FindCoordinateSystemEditor(const std::string& aFormat)
{
    // Only the lookup trims its argument, so " MSK " finds the MSK editor; an unknown format
    // yields nullptr.
    auto found = CustomEditors().find(Trim(aFormat));
    return found == CustomEditors().end() ? nullptr : found->second;
}

bool SelectCoordinateSystem(QWidget* anOwner, TCoordinateSystemCatalog& aCatalog, TCoordinateReferenceDef& aCoordinateReference,
                            TCoordinateSystemEditorOptions anOptions)
{
    // Forwards with an empty FiltredFormat, so every supported format stays in the format box.
    return EditCoordinateSystem(anOwner, aCatalog, aCoordinateReference, {anOptions, ""});
}

bool EditCoordinateSystem(QWidget* anOwner, TCoordinateSystemCatalog& aCatalog, TCoordinateReferenceDef& aCoordinateReference,
                          const TCoordinateSystemEditorConfiguration& aConfiguration)
{
    // Without a widget application no dialog is shown and the caller's description is left
    // untouched.
    if (!HasWidgetApplication())
        return false;
    TCoordinateSystemEditorForm form(anOwner, aCatalog, aCoordinateReference, aConfiguration);
    if (form.exec() != QDialog::Accepted)
        return false;
    // The caller's description changes only on acceptance; a cancelled dialog leaves it as it was,
    // even if paste or construct changed the form's own copy.
    aCoordinateReference = form.CoordinateReference();
    return true;
}

TCoordinateSystemEditorForm::TCoordinateSystemEditorForm(QWidget* anOwner, TCoordinateSystemCatalog& aCatalog,
                                                         const TCoordinateReferenceDef& aCoordinateReference,
                                                         const TCoordinateSystemEditorConfiguration& aConfiguration)
    : QDialog(anOwner), FCatalog(aCatalog), FConfiguration(aConfiguration), FCoordinateReference(aCoordinateReference),
      FFilterTimer(new QTimer(this))
{
    setWindowTitle(QStringLiteral("Выбор параметров проекции"));
    setSizeGripEnabled(true);
    // Because the timer is single-shot and restarted on each keystroke, the list is refilled once,
    // 200 ms after the last change: typing three letters 100 ms apart causes one FillList, not
    // three.
    FFilterTimer->setSingleShot(true);
    FFilterTimer->setInterval(200);
    connect(FFilterTimer, &QTimer::timeout, this, &TCoordinateSystemEditorForm::FillList);

    auto* layout = new QVBoxLayout(this);
    auto* choices = new QHBoxLayout;
    FListChoice = new QRadioButton(QStringLiteral("Выбрать из списка"), this);
    FParametersChoice = new QRadioButton(QStringLiteral("По параметрам датума"), this);
    choices->addWidget(FListChoice);
    choices->addWidget(FParametersChoice);
    choices->addStretch(1);
    layout->addLayout(choices);
    FPages = new QStackedWidget(this);
    // The order in which the pages are added fixes the indices that IsListPageShown, ShowListPage
    // and ShowParametersPage rely on: 0 is the list and 1 the parameters.
    FPages->addWidget(CreateListPage());
    FPages->addWidget(CreateParametersPage());
    layout->addWidget(FPages, 1);
    // Only the newly checked button acts; the other radio emits toggled(false), which is ignored.
    // The setChecked inside ShowListPage does not re-enter here, because the button is already
    // checked by then.
    connect(FListChoice, &QRadioButton::toggled, this, [this](bool aChecked) {
        if (aChecked)
            ShowListPage();
    });
    connect(FParametersChoice, &QRadioButton::toggled, this, [this](bool aChecked) {
        if (aChecked)
            ShowParametersPage();
    });

    QDialogButtonBox* buttons = CreateOkCancelButtons(*this);
    layout->addWidget(buttons);

    // Opening: the list, the formats, the description on the parameter page, the starting page.
    FillList();
    FillFormats();
    // ShowDescription must follow FillFormats, since it selects the description's format among the
    // items FillFormats has just added; a format that is not offered leaves no format selected.
    ShowDescription(FCoordinateReference);
    // FSwitchXY exists only after CreateParametersPage has run, which is why this line follows the
    // page building.
    FSwitchXY->setVisible(!HasOption(cseDisableSwitchXY));
    if (HasOption(cseDisableList)) {
        FListChoice->hide();
        FParametersChoice->hide();
        ShowParametersPage();
    } else {
        // The first list row equal to the incoming description is chosen: the local row matches a
        // null description, and a catalog row matches when its IsSame says so. With no match, for
        // example a description typed by hand earlier, the dialog opens on the parameter page,
        // which ShowDescription has already filled.
        int match = -1;
        for (int row = 0; row < FList->topLevelItemCount() && match < 0; ++row) {
            const int index = FList->topLevelItem(row)->data(0, Qt::UserRole).toInt();
            if (index == cLocalRow ? FCoordinateReference.IsNull()
                                   : FCatalog.PredefinedCoordinateReferences().Items()[size_t(index)]->IsSame(FCoordinateReference))
                match = row;
        }
        if (match >= 0) {
            FList->setCurrentItem(FList->topLevelItem(match));
            FList->scrollToItem(FList->topLevelItem(match));
            ShowListPage();
            FList->setFocus();
        } else {
            ShowParametersPage();
        }
    }
    resize(560, 440);
}

TCoordinateSystemEditorForm::~TCoordinateSystemEditorForm() = default;

QWidget* TCoordinateSystemEditorForm::CreateListPage()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    FFilter = new QLineEdit(page);
    FFilter->setPlaceholderText(QStringLiteral("Фильтр"));
    // The dialog watches the filter edit so that eventFilter can pass navigation keys to the list
    // while typed text stays in the edit.
    FFilter->installEventFilter(this);
    connect(FFilter, &QLineEdit::textChanged, this, [this](const QString& aText) {
        // The filter words are updated at once, but the list is refilled only when the timer
        // fires.
        FFilterWords.SetText(ToUtf8(aText));
        FFilterTimer->start();
    });
    FList = new QTreeWidget(page);
    FList->setHeaderLabels({QStringLiteral("Название")});
    FList->setRootIsDecorated(false);
    FList->setSelectionMode(QAbstractItemView::SingleSelection);
    // Double-clicking a row goes through accept, so it gets the same checks as the OK button.
    connect(FList, &QTreeWidget::itemDoubleClicked, this, [this] { accept(); });
    layout->addWidget(FFilter);
    layout->addWidget(FList, 1);
    return page;
}

QWidget* TCoordinateSystemEditorForm::CreateParametersPage()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* clipboard = new QHBoxLayout;
    auto* copy = new QPushButton(QStringLiteral("Скопировать в буфер"), page);
    auto* paste = new QPushButton(QStringLiteral("Вставить из буфера"), page);
    // Each command runs under RunGuarded, so an exception thrown by it is handled there rather
    // than leaving the Qt slot.
    connect(copy, &QPushButton::clicked, this, [this] { RunGuarded(this, [this] { CopyToClipboard(); }); });
    connect(paste, &QPushButton::clicked, this, [this] { RunGuarded(this, [this] { PasteFromClipboard(); }); });
    clipboard->addWidget(copy);
    clipboard->addWidget(paste);
    clipboard->addStretch(1);
    layout->addLayout(clipboard);

    FName = new QLineEdit(page);
    FName->setPlaceholderText(QStringLiteral("Имя системы координат"));
    layout->addWidget(FName);

    auto* parameters = new QGroupBox(QStringLiteral("Параметры"), page);
    auto* grid = new QGridLayout(parameters);
    FFormat = new QComboBox(parameters);
    FFormat->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* description = new QPushButton(QStringLiteral("Описание"), parameters);
    description->setEnabled(false);
    FParameters = new QPlainTextEdit(parameters);
    auto* clear = new QPushButton(QStringLiteral("Очистить"), parameters);
    FConstruct = new QPushButton(QStringLiteral("Конструирование"), parameters);
    connect(FFormat, &QComboBox::currentIndexChanged, this, &TCoordinateSystemEditorForm::FormatChosen);
    // When an item was selected, setting the index to -1 emits currentIndexChanged, so
    // FormatChosen clears FCustomEditor and disables construct.
    connect(clear, &QPushButton::clicked, this, [this] {
        FParameters->clear();
        FFormat->setCurrentIndex(-1);
    });
    connect(FConstruct, &QPushButton::clicked, this, [this] { RunGuarded(this, [this] { Construct(); }); });
    auto* formatRow = new QHBoxLayout;
    formatRow->addWidget(FFormat, 1);
    formatRow->addWidget(description);
    grid->addLayout(formatRow, 0, 0, 1, 2);
    // The parameter text spans rows 1 to 3 while the two buttons take rows 1 and 2; the stretch on
    // row 3 keeps the buttons at the top.
    grid->addWidget(FParameters, 1, 0, 3, 1);
    grid->addWidget(clear, 1, 1);
    grid->addWidget(FConstruct, 2, 1);
    grid->setRowStretch(3, 1);
    layout->addWidget(parameters, 1);

    auto* area = new QGroupBox(QStringLiteral("Область определения "), page);
    auto* areaLayout = new QHBoxLayout(area);
    FBounds = new QLineEdit(area);
    FBounds->setPlaceholderText(QStringLiteral("Координаты области определения, задаются в виде: X1 Y1 X2 Y2"));
    auto* clearBounds = new QPushButton(QStringLiteral("Очистить"), area);
    connect(clearBounds, &QPushButton::clicked, FBounds, &QLineEdit::clear);
    areaLayout->addWidget(new QLabel(QStringLiteral("Прямоугольник:"), area));
    areaLayout->addWidget(FBounds, 1);
    areaLayout->addWidget(clearBounds);
    layout->addWidget(area);

    auto* bottom = new QHBoxLayout;
    FSwitchXY = new QCheckBox(QStringLiteral("Координаты X и Y поменяны местами"), page);
    auto* test = new QPushButton(QStringLiteral("Тестировать"), page);
    connect(test, &QPushButton::clicked, this, [this] { RunGuarded(this, [this] { TestParameters(); }); });
    bottom->addWidget(FSwitchXY);
    bottom->addStretch(1);
    bottom->addWidget(test);
    layout->addLayout(bottom);
    // With autoDefault off, focusing one of these buttons does not make it the default, so Enter
    // still reaches the dialog's default button rather than copy, test or clear.
    for (QPushButton* button : page->findChildren<QPushButton*>())
        button->setAutoDefault(false);
    return page;
}

bool TCoordinateSystemEditorForm::IsListPageShown() const { return FPages->currentIndex() == 0; }

void TCoordinateSystemEditorForm::ShowListPage()
{
    FPages->setCurrentIndex(0);
    FListChoice->setChecked(true);
}

void TCoordinateSystemEditorForm::ShowParametersPage()
{
    FPages->setCurrentIndex(1);
    FParametersChoice->setChecked(true);
}

void TCoordinateSystemEditorForm::FillList()
{
    // The current row's catalog index is remembered so the same reference stays selected after the
    // refill; -2 means no selection because -1 is already cLocalRow. Example: with catalog index 5
    // selected, a filter that still matches it keeps it current, while one that drops it leaves no
    // current row.
    const int selected = FList->currentItem() ? FList->currentItem()->data(0, Qt::UserRole).toInt() : -2;
    FList->clear();
    // With the list disabled the tree stays empty, which the constructor's row search also relies
    // on.
    if (HasOption(cseDisableList))
        return;
    auto add = [&](const std::string& aCaption, int anIndex) {
        auto* row = new QTreeWidgetItem(FList, {ToQString(aCaption)});
        row->setData(0, Qt::UserRole, anIndex);
        if (anIndex == selected)
            FList->setCurrentItem(row);
    };
    // The local row is not subject to the filter words; it is always the first row unless
    // cseDisableNull is set.
    if (!HasOption(cseDisableNull))
        add(LocalCoordinateReferenceDef().Caption, cLocalRow);
    const auto& references = FCatalog.PredefinedCoordinateReferences().Items();
    for (size_t i = 0; i < references.size(); ++i) {
        // cseDisableNull also drops catalog entries whose description is null, so no empty choice
        // can be made from the list.
        if (HasOption(cseDisableNull) && references[i]->IsNull())
            continue;
        if (FFilterWords.Matches(references[i]->Caption()))
            add(references[i]->Caption(), int(i));
    }
}

void TCoordinateSystemEditorForm::FillFormats()
{
    FFormat->clear();
    // PROJ4 is preselected when it is offered. proj4 records the box position of the first PROJ4
    // entry, which differs from its catalog position when a filtered format is skipped before it.
    // Without PROJ4 it stays -1 and no format is selected.
    int proj4 = -1;
    for (const TCoordinateReferenceFormatPtr& format : FCatalog.SupportedFormats().Items()) {
        if (!FConfiguration.FiltredFormat.empty() && format->IsSame(FConfiguration.FiltredFormat))
            continue;
        if (proj4 < 0 && format->IsSame("PROJ4"))
            proj4 = FFormat->count();
        FFormat->addItem(ToQString(format->Name));
        FFormat->setItemData(FFormat->count() - 1, ToQString(format->Description), Qt::ToolTipRole);
    }
    FFormat->setCurrentIndex(proj4);
    // Called directly because setCurrentIndex emits nothing when the index does not change, for
    // example -1 right after clear, and FCustomEditor and the construct button must still be set.
    FormatChosen();
}

void TCoordinateSystemEditorForm::FormatChosen()
{
    const std::string format = ToUtf8(FFormat->currentText());
    FFormat->setToolTip(FFormat->currentData(Qt::ToolTipRole).toString());
    // With no selection currentText is empty, so the index check skips the lookup; the construct
    // button is enabled only when a registered editor exists for the chosen format.
    FCustomEditor = FFormat->currentIndex() >= 0 ? FindCoordinateSystemEditor(format) : nullptr;
    FConstruct->setEnabled(FCustomEditor != nullptr);
}

void TCoordinateSystemEditorForm::ShowDescription(const TCoordinateReferenceDef& aCoordinateReference)
{
    FName->setText(ToQString(aCoordinateReference.Caption));
    int format = -1;
    // Formats are matched with TCoordinateReferenceFormat::IsSame rather than by text equality; a
    // description whose format is missing from the box, or that has none, leaves the box without a
    // selection.
    for (int i = 0; i < FFormat->count() && format < 0; ++i)
        if (TCoordinateReferenceFormat::IsSame(ToUtf8(FFormat->itemText(i)), aCoordinateReference.Format))
            format = i;
    FFormat->setCurrentIndex(format);
    // As in FillFormats, the direct call covers the case where the index did not change.
    FormatChosen();
    FParameters->setPlainText(ToQString(aCoordinateReference.Parameters));
    FSwitchXY->setChecked(aCoordinateReference.SwitchXY);
    // Bounds are shown only when the description marks them valid; otherwise the field is emptied
    // so that earlier text does not carry over.
    FBounds->setText(aCoordinateReference.FBoundingBoxValid ? ToQString(aCoordinateReference.FBoundingBox.ToString()) : QString());
}

TCoordinateReferenceDef TCoordinateSystemEditorForm::ReadParametersPage(bool aCheck) const
{
    // With aCheck false nothing is rejected, which lets Construct pass a half-filled page to a
    // format editor. With aCheck true the checks run in the order name, format, required bounds,
    // bounds syntax, and the first failure throws.
    TCoordinateReferenceDef result;
    result.Caption = Trim(ToUtf8(FName->text()));
    if (aCheck && result.Caption.empty())
        throw ECoordinateSystemError("Не задано имя координатной системы");
    if (aCheck && FFormat->currentIndex() < 0)
        throw ECoordinateSystemError("Не задан формат описания параметров координатной системы");
    if (FFormat->currentIndex() >= 0)
        result.Format = ToUtf8(FFormat->currentText());
    result.Parameters = Trim(ToUtf8(FParameters->toPlainText()));
    result.SwitchXY = FSwitchXY->isChecked();
    const std::string bounds = Trim(ToUtf8(FBounds->text()));
    if (aCheck && bounds.empty() && HasOption(cseNeedBounds))
        throw ECoordinateSystemError("Не задана область определения системы координат");
    // TryParseBbox runs before aCheck is consulted, so unchecked reads still attempt to parse the
    // bounds. Example: "1 2 x" throws only when checking, and is otherwise passed over without an
    // error.
    if (!bounds.empty() && !result.TryParseBbox(bounds) && aCheck)
        throw ECoordinateSystemError("Неверный формат записи области определения");
    return result;
}

void TCoordinateSystemEditorForm::TestParameters()
{
    // This is the same validation that accept applies on this page, but it ends with the catalog's
    // own test and a message instead of closing the dialog.
    const TCoordinateReferenceDef description = ReadParametersPage(true);
    if (description.IsNull())
        throw ECoordinateSystemError("Параметры системы координат не заданы");
    FCatalog.TestCoordinateSystem(description);
    ShowInformationMessage(this, "Система координат задана корректно");
}

void TCoordinateSystemEditorForm::CopyToClipboard() const
{
    // Only a fully valid page is copied: ReadParametersPage(true) throws before the clipboard is
    // touched.
    QApplication::clipboard()->setText(ToQString(ReadParametersPage(true).ToCSV()));
}

void TCoordinateSystemEditorForm::PasteFromClipboard()
{
    const std::string text = Trim(ToUtf8(QApplication::clipboard()->text()));
    if (text.empty())
        throw ECoordinateSystemError("Буфер обмена не содержит данных");
    TCoordinateReferenceDef pasted;
    if (!pasted.TryReadCSV(text))
        throw ECoordinateSystemError("Возможно буфер не содержит данных по системе координат");
    // The pasted description becomes the form's copy and refills every field, replacing what was
    // typed.
    FCoordinateReference = pasted;
    ShowDescription(FCoordinateReference);
}

void TCoordinateSystemEditorForm::Construct()
{
    // The button is disabled when there is no editor; this check also covers direct calls.
    if (!FCustomEditor)
        return;
    TCoordinateReferenceDef description = ReadParametersPage(false);
    // The page is refreshed only when the editor reports confirmation, so cancelling the editor
    // keeps the typed values.
    if (FCustomEditor->Edit(this, FCatalog, description)) {
        FCoordinateReference = description;
        ShowDescription(FCoordinateReference);
    }
}

TCoordinateReferenceDef TCoordinateSystemEditorForm::RowDescription(int aRow) const
{
    // The row data holds either the catalog position or cLocalRow, as set in FillList.
    const int index = FList->topLevelItem(aRow)->data(0, Qt::UserRole).toInt();
    if (index == cLocalRow)
        return LocalCoordinateReferenceDef();
    return FCatalog.PredefinedCoordinateReferences().Items()[size_t(index)]->Def();
}

void TCoordinateSystemEditorForm::accept()
{
    // Only the shown page is checked. On the parameter page the description must pass validation,
    // be non-null and pass the catalog's test; on the list page a selected row is required. The
    // dialog closes only when RunGuarded returns true, so any thrown error keeps it open.
    const bool done = RunGuarded(this, [this] {
        if (!IsListPageShown()) {
            TCoordinateReferenceDef description = ReadParametersPage(true);
            if (description.IsNull())
                throw ECoordinateSystemError("Параметры системы координат не заданы");
            FCatalog.TestCoordinateSystem(description);
            FCoordinateReference = description;
            return;
        }
        QTreeWidgetItem* row = FList->currentItem();
        // A current item that is not selected counts as no choice, so the user must have a
        // highlighted row.
        if (!row || !row->isSelected())
            throw ECoordinateSystemError("Не выбрана система координат");
        FCoordinateReference = RowDescription(FList->indexOfTopLevelItem(row));
    });
    if (done)
        QDialog::accept();
}

bool TCoordinateSystemEditorForm::eventFilter(QObject* aWatched, QEvent* anEvent)
{
    // The filter edit passes the keys that move in the list on to it.
    if (aWatched == FFilter && anEvent->type() == QEvent::KeyPress) {
        // These keys are forwarded and consumed, so the edit does not move its cursor; every other
        // key, and every other watched object, goes to the base filter.
        switch (static_cast<QKeyEvent*>(anEvent)->key()) {
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_End:
        case Qt::Key_Home:
        case Qt::Key_Up:
        case Qt::Key_Down:
            QApplication::sendEvent(FList, anEvent);
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(aWatched, anEvent);
}

} // namespace Plankat
