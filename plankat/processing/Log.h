#pragma once
// Journals of long operations: typed messages written under a lock, with paired update brackets.
#include "plankat/support/Text.h"

#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Plankat {

enum TLogMessageType : unsigned { lmtFatal = 0, lmtError, lmtWarrning, lmtInformation, lmtDebug, lmtTrace };

// A set of message types; bit n stands for the type of ordinal n.
using TLogMessageTypes = unsigned;
constexpr TLogMessageTypes LogTypes(std::initializer_list<TLogMessageType> aTypes)
{
    TLogMessageTypes r = 0;
    for (auto t : aTypes)
        r |= 1u << t;
    return r;
}
constexpr bool HasLogType(TLogMessageTypes aSet, TLogMessageType aType) { return aSet & (1u << aType); }

class TLog {
public:
    virtual ~TLog() = default;

    // Brackets a group of writes; the first level calls DoBeginUpdate, the last DoEndUpdate.
    void BeginUpdate();
    // Raises "Ошибка использования журнала. Нарушена парность вызова функций BeginUpdate/EndUpdate"
    // when no bracket is open.
    void EndUpdate();

    void Write(TLogMessageType aType, const std::string& aMessage);
    void Write(TLogMessageType aType, const std::string& aFormat, const std::vector<FmtArg>& anArgs);
    // The exception's message as an error.
    void Write(const std::exception& E) { Write(lmtError, E.what()); }
    void Log(TLogMessageType aType, const std::string& aMessage) { Write(aType, aMessage); }
    void Log(TLogMessageType aType, const std::string& aFormat, const std::vector<FmtArg>& anArgs) { Write(aType, aFormat, anArgs); }

    void WriteInfo(const std::string& aMessage) { Write(lmtInformation, aMessage); }
    void WriteInfo(const std::string& aFormat, const std::vector<FmtArg>& anArgs) { Write(lmtInformation, aFormat, anArgs); }
    void WriteWarning(const std::string& aMessage) { Write(lmtWarrning, aMessage); }
    void WriteWarning(const std::string& aFormat, const std::vector<FmtArg>& anArgs) { Write(lmtWarrning, aFormat, anArgs); }
    void WriteError(const std::string& aMessage) { Write(lmtError, aMessage); }
    void WriteError(const std::string& aFormat, const std::vector<FmtArg>& anArgs) { Write(lmtError, aFormat, anArgs); }
    // aMessage formatted with the exception's message ("%s").
    void WriteError(const std::string& aMessage, const std::exception& E) { Write(lmtError, aMessage, {E.what()}); }
    void WriteTrace(const std::string& aMessage) { Write(lmtTrace, aMessage); }
    void WriteTrace(const std::string& aFormat, const std::vector<FmtArg>& anArgs) { Write(lmtTrace, aFormat, anArgs); }
    void LogInfo(const std::string& aMessage) { WriteInfo(aMessage); }
    void LogWarning(const std::string& aMessage) { WriteWarning(aMessage); }
    void LogError(const std::string& aMessage) { WriteError(aMessage); }
    void LogTrace(const std::string& aMessage) { WriteTrace(aMessage); }

    virtual void Clear() {}
    virtual void Flush() {}

    // The log, or a shared log that discards everything.
    static std::shared_ptr<TLog> EnsureNotNull(std::shared_ptr<TLog> aLog);

protected:
    virtual void DoBeginUpdate() {}
    virtual void DoEndUpdate() {}
    virtual void DoWrite(TLogMessageType aType, const std::string& aMessage) {}

private:
    friend class TLogGroup;
    std::recursive_mutex FLock;
    int FUpdateCount = 0;
};
using TLogPtr = std::shared_ptr<TLog>;

class TNullLog : public TLog {};

// Forwards everything to each item in order.
class TLogGroup : public TLog {
public:
    explicit TLogGroup(std::vector<TLogPtr> anItems = {}) : FItems(std::move(anItems)) {}
    std::vector<TLogPtr> FItems;

    void Clear() override;
    void Flush() override;

protected:
    void DoBeginUpdate() override;
    void DoEndUpdate() override;
    void DoWrite(TLogMessageType aType, const std::string& aMessage) override;
};

// A journal kept as lines, as a dialog's journal shows it: only the types of the filter, an optional
// "hh:nn:ss " time prefix (never on an empty line), at most FMaxLogLineCount lines followed by one overflow notice.
class TLinesLog : public TLog {
public:
    struct TLine {
        TLogMessageType Type;
        std::string Text;
    };
    bool FWriteDateTime = false;
    int FMaxLogLineCount = 5000;
    TLogMessageTypes FMessageFilter = LogTypes({lmtFatal, lmtError, lmtWarrning, lmtInformation});

    const std::vector<TLine>& Lines() const { return FLines; }
    void Clear() override;

protected:
    void DoWrite(TLogMessageType aType, const std::string& aMessage) override;

private:
    std::vector<TLine> FLines;
};

extern const char* const cLogOverflowMessage;

} // namespace Plankat
