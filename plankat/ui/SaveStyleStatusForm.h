#pragma once
// The administrator window "Сохранение стилей статуса": runs the status-style analysis, lists its
// findings, saves the class style sets and strips the auxiliary status painters from the styles.
#include "plankat/hostbuild/StatusStylesAnalysis.h"

#include <QDialog>

#include <functional>

class QAction;
class QPushButton;
class QStatusBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace Plankat {

class TSaveStyleStatusForm : public QDialog {
    Q_OBJECT
public:
    // aStyles is the live registry the facade draws with. aModuleFileName is a file of the module's
    // own folder (its symbol list): saving proposes its name in the user's data folder
    // (StatusStylesFolder) and refuses to overwrite any file of the module's folder.
    TSaveStyleStatusForm(QWidget* anOwner, TZemisAPIHelper& aHelper, std::shared_ptr<TClassifier> aClassifier,
                         std::shared_ptr<TClassifierMetaClassStyles> aStyles, std::string aModuleFileName);

    // The module's folder under the user's data folder ($XDG_DATA_HOME/Plankat, else
    // ~/.local/share/Plankat), where the status styles are proposed to be saved.
    static std::string StatusStylesFolder();

    // The buttons' operations; errors are shown as error boxes.
    void Analyse();
    void Save();
    void RemoveStatusPainters();
    void CopyLog();

    const TStatusStylesAnalysis& Analysis() const { return FAnalysis; }
    QTreeWidget* ReportList() const { return FReportList; }
    QStatusBar* StatusBar() const { return FStatusBar; }
    QPushButton* CopyLogButton() const { return FCopyLogButton; }
    QPushButton* AnalyseButton() const { return FAnalyseButton; }
    QPushButton* SaveButton() const { return FSaveButton; }
    QPushButton* RemoveButton() const { return FRemoveButton; }
    QAction* CopyRowAction() const { return FCopyRow; }

private:
    void FillReport();
    // Runs a button's operation, lists the findings however it ends and shows its closing message.
    void RunAndList(const std::function<std::string()>& anOperation);
    void OpenExplorer(QTreeWidgetItem* anItem);

    TZemisAPIHelper& FHelper;
    TStatusStylesAnalysis FAnalysis;
    std::string FModuleFileName;
    QTreeWidget* FReportList;
    QStatusBar* FStatusBar;
    QPushButton* FCopyLogButton;
    QPushButton* FAnalyseButton;
    QPushButton* FSaveButton;
    QPushButton* FRemoveButton;
    QAction* FCopyRow;
};

} // namespace Plankat
