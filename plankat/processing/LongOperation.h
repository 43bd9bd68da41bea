#pragma once
// The one waiting window of the module for operations without a dialog of their own: a stack of
// captions, the stop flag and its confirmation. A window (or a terminal) shows it through a view.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Plankat {

enum TLongOperationOption : unsigned { looNoConfirmCancel = 1 };
using TLongOperationOptions = unsigned;

// What draws the waiting window; every call is optional to honour.
class ILongOperationView {
public:
    virtual ~ILongOperationView() = default;
    // The window appears; the stop button is shown and enabled only when aCanTerminate.
    virtual void Show(bool aCanTerminate) = 0;
    virtual void SetCaption(const std::string& aCaption) = 0;
    virtual void Repaint() = 0;
    // The window goes away.
    virtual void Close() = 0;
    // "Операция будет прервана. Завершить?" titled "Предупреждение", No by default; true for Yes.
    virtual bool ConfirmCancel() = 0;
};

class TLongOperation {
public:
    static TLongOperation& Instance();

    // Installs the view the next window is shown with (none: nothing is drawn).
    void SetViewFactory(std::function<std::unique_ptr<ILongOperationView>()> aFactory);

    // Opens a section: the window is created when none is open (aCanTerminate only matters then),
    // the current caption is pushed, the first section clears the stop flag; then shows aCaption.
    void Begin(const std::string& aCaption, bool aCanTerminate, TLongOperationOptions anOptions = 0);
    // Closes the innermost section: the caption before it is shown again; the last one closes the window.
    void End();
    // Changes the caption while a section is open.
    void SetCaption(const std::string& aCaption);

    bool Active() const { return !FCaptions.empty(); }
    const std::string& Caption() const { return FCaption; }
    size_t Depth() const { return FCaptions.size(); }
    bool Terminated() const { return FTerminated; }
    // The stop button: ignored once stopped; asks the view unless looNoConfirmCancel is set.
    void TerminateClicked();
    // Repaints the window when one is shown (called by the message pump).
    void Refresh();

private:
    std::function<std::unique_ptr<ILongOperationView>()> FViewFactory;
    std::unique_ptr<ILongOperationView> FView;
    bool FWindowOpen = false;
    bool FCanTerminate = false;
    std::vector<std::string> FCaptions;
    std::string FCaption;
    bool FTerminated = false;
    TLongOperationOptions FOptions = 0;
};

// Opens a section for its lifetime.
class TLongOperationSection {
public:
    TLongOperationSection(const std::string& aCaption, bool aCanTerminate, TLongOperationOptions anOptions = 0)
    {
        TLongOperation::Instance().Begin(aCaption, aCanTerminate, anOptions);
    }
    ~TLongOperationSection() { TLongOperation::Instance().End(); }
    TLongOperationSection(const TLongOperationSection&) = delete;
    TLongOperationSection& operator=(const TLongOperationSection&) = delete;
};

} // namespace Plankat
