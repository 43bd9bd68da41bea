#pragma once
// The editor of an affine transformation: the list of its steps (translation, scaling, rotation,
// shear) with buttons and a context menu to add, change, delete, move, copy and paste them. The
// control owns its TTransformData; callers copy lists in and out.
#include "plankat/geometry/TransformData.h"

#include <QWidget>

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

class QAction;
class QMenu;
class QPushButton;
class QTreeWidget;

namespace Plankat {

class TCoordSpace;

class TTransformControl : public QWidget {
    Q_OBJECT
public:
    explicit TTransformControl(QWidget* aParent = nullptr);
    ~TTransformControl() override;

    void Clear();
    // Copies the given list in / the control's list out.
    void SetData(const TTransformData& aData);
    void GetData(TTransformData& aData) const;
    const TTransformData& Data() const { return FData; }
    // Resets aTransform to the identity and adds every step in order.
    void GetTransform(TCoordSpace& aTransform) const;
    // The stream form; a failed load keeps the steps read before the error and raises it.
    void LoadFromStream(std::istream& aStream);
    void SaveToStream(std::ostream& aStream) const;

    // Changing is emitted before the first change of an update, Changed after the last one when the
    // list did change. Updates nest; every single command runs as one update.
    void BeginUpdate();
    void EndUpdate();

    // The commands of the buttons and the menu. Add and Edit show the step's dialog.
    // aKindCode: "T", "S", "R" or "Shear". True when the user confirmed.
    bool AddItem(const std::string& aKindCode);
    bool EditSelected();
    // Asks "Удалить элемент?" first when anAsk is set.
    void DeleteSelected(bool anAsk);
    // Exchanges the selected step with the previous (-1) or next (+1) one.
    void MoveSelected(int aDirection);
    // The private clipboard form and a plain-text description of the composed matrix.
    void CopyToClipboard() const;
    // Raises "Ошибка вставки данных: ..." when the clipboard holds no steps; the list is unchanged then.
    void PasteFromClipboard();

    int SelectedIndex() const;
    void SetSelectedIndex(int anIndex);
    QTreeWidget* List() const { return FList; }
    // The private clipboard MIME type.
    static QString ClipboardMimeType();

signals:
    void Changing();
    void Changed();

private:
    void DataChanged();
    void RebuildRows(const TTransformItem* aSelect);
    void UpdateButtons();
    void ShowContextMenu(const QPoint& aPosition);
    QPushButton* AddButton(const char* aCaption, const std::function<void()>& anAction);
    QAction* AddAction(QMenu* aMenu, const char* aCaption, const QKeySequence& aShortcut, const std::function<void()>& anAction);

    TTransformData FData;
    QTreeWidget* FList;
    QMenu* FMenu;
    QPushButton* FEditButton = nullptr;
    QPushButton* FDeleteButton = nullptr;
    QPushButton* FClearButton = nullptr;
    QPushButton* FUpButton = nullptr;
    QPushButton* FDownButton = nullptr;
    int FUpdateCount = 0;
    bool FChanged = false;
    bool FDestroying = false;
};

} // namespace Plankat
