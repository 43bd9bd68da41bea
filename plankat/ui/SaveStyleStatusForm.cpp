/*
 * Implements the status-styles window and the holder that tracks its single instance. The form's
 * constructor lays out a findings table, a button row and a status bar. Each button runs one
 * operation of the owned TStatusStylesAnalysis through RunGuarded. Analyse and
 * RemoveStatusPainters refill the table from the analysis's findings even when they throw. Save
 * asks for a target file and refuses an existing file in the module's folder, and double-clicking
 * a row opens the host's explorer window for its ID. TStatusStylesWindow keeps a QPointer to a
 * form created with WA_DeleteOnClose, so a form deleted after the user closes it reads as null.
 */
#include "plankat/ui/SaveStyleStatusForm.h"

#include "plankat/frame/ZemisAPIHelper.h"
#include "plankat/support/Exceptions.h"
#include "plankat/support/Files.h"
#include "plankat/support/Text.h"
#include "plankat/ui/DialogParts.h"
#include "plankat/ui/Messages.h"
#include "plankat/ui/QtText.h"
#include "plankat/ui/StatusStylesWindow.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Plankat {

namespace {
// The column indices must follow the order of the header labels and of the texts each row is built
// from in FillReport.
enum TColumn { colId = 0, colStyle, colType, colMessage };

} // namespace

TSaveStyleStatusForm::TSaveStyleStatusForm(QWidget* anOwner, TZemisAPIHelper& aHelper, std::shared_ptr<TClassifier> aClassifier,
                                           std::shared_ptr<TClassifierMetaClassStyles> aStyles, std::string aModuleFileName)
    : QDialog(anOwner), FHelper(aHelper), FAnalysis(aHelper, std::move(aClassifier), std::move(aStyles)),
      FModuleFileName(std::move(aModuleFileName)), FReportList(new QTreeWidget(this)), FStatusBar(new QStatusBar(this))
{
    setObjectName("SaveStyleStatusForm");
    setWindowTitle(ToQString("Сохранение стилей статуса"));
    setSizeGripEnabled(true);
    resize(820, 480);

    FReportList->setObjectName("ReportList");
    // Every row is top-level, so the root decoration would only waste an indent.
    FReportList->setRootIsDecorated(false);
    FReportList->setHeaderLabels({"ID", ToQString("Стиль"), ToQString("Тип"), ToQString("Ошибка")});
    FReportList->header()->resizeSection(colId, 110);
    FReportList->header()->resizeSection(colStyle, 200);
    FReportList->header()->resizeSection(colType, 120);
    // The message column takes whatever width the first three fixed columns leave.
    FReportList->header()->setStretchLastSection(true);
    // Because the action is added to the list, ActionsContextMenu puts it in the right-click menu.
    // WidgetWithChildrenShortcut lets Ctrl+C fire only while focus is inside the list.
    FCopyRow = new QAction(ToQString("Копировать строку"), FReportList);
    FCopyRow->setObjectName("CopyRowAction");
    FCopyRow->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    FCopyRow->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    FReportList->addAction(FCopyRow);
    FReportList->setContextMenuPolicy(Qt::ActionsContextMenu);
    FStatusBar->setObjectName("StatusBar");
    FStatusBar->setSizeGripEnabled(false);

    auto* buttons = new QHBoxLayout;
    FCopyLogButton = AddButton(buttons, ToQString("Скопировать лог в буфер"), "CopyLogButton");
    buttons->addStretch(1);
    FAnalyseButton = AddButton(buttons, ToQString("Сформировать"), "AnalyseButton");
    FSaveButton = AddButton(buttons, ToQString("Сохранить ..."), "SaveButton");
    FRemoveButton = AddButton(buttons, ToQString("Удалить методы статусов"), "RemoveButton");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FReportList, 1);
    layout->addLayout(buttons);
    layout->addWidget(FStatusBar);

    connect(FCopyLogButton, &QPushButton::clicked, this, &TSaveStyleStatusForm::CopyLog);
    connect(FAnalyseButton, &QPushButton::clicked, this, &TSaveStyleStatusForm::Analyse);
    connect(FSaveButton, &QPushButton::clicked, this, &TSaveStyleStatusForm::Save);
    connect(FRemoveButton, &QPushButton::clicked, this, &TSaveStyleStatusForm::RemoveStatusPainters);
    // Only the message column of the current row is copied; with no current row, nothing happens.
    connect(FCopyRow, &QAction::triggered, this, [this] {
        if (QTreeWidgetItem* item = FReportList->currentItem())
            QGuiApplication::clipboard()->setText(item->text(colMessage));
    });
    // The status bar mirrors the current row's message and is emptied when no row is current.
    connect(FReportList, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* anItem) {
        FStatusBar->showMessage(anItem ? anItem->text(colMessage) : QString());
    });
    connect(FReportList, &QTreeWidget::itemDoubleClicked, this, &TSaveStyleStatusForm::OpenExplorer);
}

void TSaveStyleStatusForm::FillReport()
{
    // clear() deletes the previous rows, which also ends any current-row selection.
    FReportList->clear();
    QList<QTreeWidgetItem*> items;
    // One row per log entry of each style. A style with three entries gives three rows that repeat
    // its ID and name, and a style with an empty log gives none.
    for (const TStyleErrors& style : FAnalysis.Findings())
        for (const auto& finding : style.FLog) {
            auto* item = new QTreeWidgetItem({ToQString(style.FStyleId), ToQString(style.FStyleName),
                                              ToQString(StyleErrorTypeWord(finding.Type)), ToQString(finding.Message)});
            // The whole text where the column cuts it.
            item->setToolTip(colStyle, item->text(colStyle));
            item->setToolTip(colMessage, item->text(colMessage));
            items.append(item);
        }
    // The rows are inserted in one call, and the tree takes ownership of them.
    FReportList->addTopLevelItems(items);
    FStatusBar->clearMessage();
}

void TSaveStyleStatusForm::RunAndList(const std::function<std::string()>& anOperation)
{
    RunGuarded(this, [&] {
        std::string message;
        try {
            // If the operation throws, the table is refilled with whatever it found and the
            // exception is rethrown for RunGuarded to report.
            message = anOperation();
        } catch (...) {
            FillReport(); // what was found before the error
            throw;
        }
        FillReport();
        // CRLF line ends are turned into LF before the message box; for example, "a\r\nb" is shown
        // as "a" and "b" on two lines.
        ShowInformationMessage(this, ToUtf8(ToQString(message).replace("\r\n", "\n")));
    });
}

void TSaveStyleStatusForm::Analyse()
{
    // The string that Analyse returns is the message shown when it finishes.
    RunAndList([this] { return FAnalysis.Analyse(); });
}

void TSaveStyleStatusForm::Save()
{
    RunGuarded(this, [this] {
        // If CheckDone throws, RunGuarded reports it and no file dialog opens.
        FAnalysis.CheckDone();
        QFileDialog dialog(this, ToQString("Сохранение стилей статуса"));
        dialog.setObjectName("SaveStylesFileDialog");
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilter(ToQString("XML (*.xml)"));
        // Not the module's folder: its symbol list has the same name, and the image loading reads it.
        dialog.setDirectory(ToQString(StatusStylesFolder()));
        // Only the file name of the module file is proposed. For a module file M.xml, the field
        // starts as M.xml inside StatusStylesFolder().
        dialog.selectFile(QFileInfo(ToQString(FModuleFileName)).fileName());
        // Cancelling, or ending with no file selected, returns quietly with no error.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return;
        const QString chosen = dialog.selectedFiles().first();
        const QFileInfo chosenFile(chosen), moduleFile(ToQString(FModuleFileName));
        // Only a file that already exists in the module's folder is refused. A name not yet
        // present there passes this check.
        if (chosenFile.exists() && chosenFile.absoluteDir() == moduleFile.absoluteDir())
            throw EPlankatAddonException(Format("Файл \"%s\" находится в папке модуля и не может быть перезаписан. "
                                                "Сохраните стили статуса в другую папку",
                                                {ToUtf8(chosen)}));
        FAnalysis.Save(ToUtf8(chosen));
    });
}

std::string TSaveStyleStatusForm::StatusStylesFolder()
{
    // When the Plankat data folder cannot be obtained, the base data folder is returned without
    // the module subfolder.
    try {
        return UserDataFolder("Plankat");
    } catch (const EInOutError&) {
        return UserBaseFolder("XDG_DATA_HOME", ".local/share"); // the dialog opens where it can
    }
}

void TSaveStyleStatusForm::RemoveStatusPainters()
{
    RunAndList([this] { return FAnalysis.RemoveStatusPainters(); });
}

// The full analysis log is copied, independent of what the table shows.
void TSaveStyleStatusForm::CopyLog() { QGuiApplication::clipboard()->setText(ToQString(FAnalysis.LogText())); }

void TSaveStyleStatusForm::OpenExplorer(QTreeWidgetItem* anItem)
{
    // A null item, or a row without an ID, opens nothing.
    if (!anItem || anItem->text(colId).isEmpty())
        return;
    const std::string id = ToUtf8(anItem->text(colId));
    // The host opens its explorer window with the row's ID as a variant, and host errors are
    // reported by RunGuarded.
    RunGuarded(this, [&] { FHelper.App()->OpenWindow("ExplorerWindow", TZemisVariant(id)); });
}

// A QPointer rather than an owning pointer, because the form can be deleted by Qt when the user
// closes it.
struct TStatusStylesWindow::TImpl {
    QPointer<TSaveStyleStatusForm> Form;
};

TStatusStylesWindow::TStatusStylesWindow() : FImpl(std::make_unique<TImpl>()) {}

TStatusStylesWindow::~TStatusStylesWindow() { Close(); }

// A closed window may wait for its deferred deletion; it no longer counts.
bool TStatusStylesWindow::Open() const { return FImpl->Form && FImpl->Form->isVisible(); }

void TStatusStylesWindow::Create(QWidget* anOwner, TZemisAPIHelper& aHelper, std::shared_ptr<TClassifier> aClassifier,
                                 std::shared_ptr<TClassifierMetaClassStyles> aStyles, const std::string& aDefaultFileName)
{
    // Any previous form is deleted first, so at most one exists per holder.
    Close();
    auto* form = new TSaveStyleStatusForm(anOwner, aHelper, std::move(aClassifier),
                                          std::move(aStyles), aDefaultFileName);
    // A user close deletes the form, deferred, and the QPointer then reads null.
    form->setAttribute(Qt::WA_DeleteOnClose);
    // The new form is not shown; Show must follow.
    FImpl->Form = form;
}

void TStatusStylesWindow::Show()
{
    // Before Create, or once the form is gone, there is nothing to show.
    if (!FImpl->Form)
        return;
    FImpl->Form->show();
    FImpl->Form->raise();
    FImpl->Form->activateWindow();
}

// With no form, data() is null and the delete does nothing.
void TStatusStylesWindow::Close() { delete FImpl->Form.data(); }

// A void* keeps Qt types out of the holder's header; it is null once the form is gone.
void* TStatusStylesWindow::Window() const { return FImpl->Form.data(); }

} // namespace Plankat
