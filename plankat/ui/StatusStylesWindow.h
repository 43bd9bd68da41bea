#pragma once
// The add-on's hold on its one status-styles window (not owned by the component list): shows it,
// brings it forward, and forgets it when the user closes it. Declared without Qt headers, so the
// add-on's header can name it.
#include <memory>
#include <string>

class QWidget;

namespace Plankat {

class TClassifier;
class TClassifierMetaClassStyles;
class TZemisAPIHelper;

class TStatusStylesWindow {
public:
    TStatusStylesWindow();
    ~TStatusStylesWindow(); // closes the window
    TStatusStylesWindow(const TStatusStylesWindow&) = delete;
    TStatusStylesWindow& operator=(const TStatusStylesWindow&) = delete;

    // True while the window is open.
    bool Open() const;
    // A new non-modal window owned by anOwner (may be null); an open one is freed first.
    void Create(QWidget* anOwner, TZemisAPIHelper& aHelper, std::shared_ptr<TClassifier> aClassifier,
                std::shared_ptr<TClassifierMetaClassStyles> aStyles, const std::string& aDefaultFileName);
    // Shows the open window and brings it forward.
    void Show();
    // Frees the open window.
    void Close();
    // The open window (a TSaveStyleStatusForm*), or null.
    void* Window() const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};

} // namespace Plankat
