#pragma once
// An angle editor with three views of the same angle: degrees-minutes-seconds, decimal degrees and
// radians, chosen by a selector. The angle is read and written in radians; switching the view shows
// the last valid angle in the new view.
#include <QWidget>

#include <string>

class QComboBox;
class QStackedWidget;

namespace Plankat {

class TCheckedLineEdit;
class TNumberEdit;

enum TAngleView { avDegreesMinutesSeconds = 0, avDecimalDegrees = 1, avRadians = 2 };

// Degrees-minutes-seconds text of an angle in radians with seconds to aDecimals places, the user's
// decimal separator and trailing zeros of the seconds dropped: 30°00'00", -12°30'15.5".
std::string AngleToDMSEditText(double anAngle, int aDecimals);
// Reads "D°M'S\"" (minutes and seconds optional, blanks or the marks ° ' " between the parts,
// "." or "," in the seconds); minutes and seconds must be below 60.
bool TryDMSEditTextToAngle(const std::string& aText, double& anAngle);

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
