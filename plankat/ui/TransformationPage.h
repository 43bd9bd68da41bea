#pragma once
// The transformation page of the export and import wizards: the method list ("Аффинная",
// "По параметрам СК"), the affine step list, and the second coordinate system (the export's target,
// the import's source) with the text that tells what the run will do with coordinates.
#include "plankat/crs/CoordinateReferenceDef.h"

#include <QWidget>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;

namespace Plankat {

class TCoordinateSystemCatalog;
class TTransformControl;
class TTransformData;

class TTransformationPage : public QWidget {
    Q_OBJECT
public:
    enum TDirection { tdExport, tdImport };
    explicit TTransformationPage(TDirection aDirection, QWidget* aParent = nullptr);

    // The catalog "Изменить..." offers (not owned) and the database system, which also becomes the
    // second system.
    void Init(TCoordinateSystemCatalog* aCatalog, const TCoordinateReferenceDef& aDatabase);

    // An index of cTransformationMethodNames.
    int Method() const;
    void SetMethod(int aMethod);

    // Copies of the affine steps out of and into the step list.
    void GetAffine(TTransformData& aData) const;
    void SetAffine(const TTransformData& aData);

    const TCoordinateReferenceDef& Database() const { return FDatabase; }
    const TCoordinateReferenceDef& Second() const { return FSecond; }
    // Makes the description the second system and shows it.
    void SetSecond(const TCoordinateReferenceDef& aReference);

private:
    void ShowSecond();
    void EditSecond();

    TDirection FDirection;
    TCoordinateSystemCatalog* FCatalog = nullptr;
    TCoordinateReferenceDef FDatabase;
    TCoordinateReferenceDef FSecond;
    QComboBox* FMethodBox;
    QStackedWidget* FMethodPages;
    TTransformControl* FAffineControl;
    QLineEdit* FCsEdit;
    QPlainTextEdit* FCsMemo;
};

} // namespace Plankat
