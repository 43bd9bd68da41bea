#pragma once
// An angle editor with three views of the same angle: degrees-minutes-seconds, decimal degrees and
// radians, chosen by a selector. The angle is read and written in radians; switching the view shows
// the last valid angle in the new view. The text forms are those of plankat/support/Numbers.
#include "plankat/support/Numbers.h"

#include <QWidget>

#include <string>

class QComboBox;
class QStackedWidget;

namespace Plankat {

class TCheckedLineEdit;
class TNumberEdit;

enum TAngleView { avDegreesMinutesSeconds = 0, avDecimalDegrees = 1, avRadians = 2 };


class TAngleEdit : public QWidget {
    Q_OBJECT
public:
    explicit TAngleEdit(QWidget* aParent = nullptr);

    void SetAngle(double anAngle);
    // The angle of a valid view; otherwise false with the view's message.
    bool TryGetAngle(double& anAngle, std::string& anError) const;
    // Raises EConvertError with the view's message when the shown text is invalid.
    double Angle() const;

    TAngleView View() const;
    void SetView(TAngleView aView);
    QComboBox* ViewSelector() const { return FSelector; }
    // The editor of a view.
    TCheckedLineEdit* ViewEdit(TAngleView aView) const;

private:
    void ShowAngle();
    QComboBox* FSelector;
    QStackedWidget* FPages;
    TCheckedLineEdit* FDMS;
    TNumberEdit* FDegrees;
    TNumberEdit* FRadians;
    double FAngle = 0;
    int FShownView = 0;
};

} // namespace Plankat
