/*
 * TLog serialises calls on FLock and counts nested BeginUpdate/EndUpdate pairs, so DoBeginUpdate
 * and DoEndUpdate run only at the outermost level. Each Write wraps DoWrite in such a pair.
 * TLogGroup forwards every call to its member logs, and TLinesLog keeps filtered lines in memory
 * up to a cap.
 */
#include "plankat/processing/Log.h"

#include "plankat/support/Exceptions.h"

#include <ctime>

namespace Plankat {

const char* const cLogOverflowMessage = "Превышено количество записей в журнале ... Смотрите полный журнал ошибок";

void TLog::BeginUpdate()
{
    std::lock_guard lock(FLock);
    // Only the step from 0 to 1 calls DoBeginUpdate, so three nested BeginUpdate calls start one
    // update.
    if (++FUpdateCount == 1)
        DoBeginUpdate();
}

void TLog::EndUpdate()
{
    std::lock_guard lock(FLock);
    // An EndUpdate with no matching BeginUpdate throws rather than taking the count below zero.
    if (FUpdateCount == 0)
        throw Exception("Ошибка использования журнала. Нарушена парность вызова функций BeginUpdate/EndUpdate");
    if (--FUpdateCount == 0)
        DoEndUpdate();
}

void TLog::Write(TLogMessageType aType, const std::string& aMessage)
{
    std::lock_guard lock(FLock);
    BeginUpdate();
    try {
        DoWrite(aType, aMessage);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TLog::Write(TLogMessageType aType, const std::string& aFormat, const std::vector<FmtArg>& anArgs)
{
    Write(aType, Format(aFormat, anArgs));
}

std::shared_ptr<TLog> TLog::EnsureNotNull(std::shared_ptr<TLog> aLog)
{
    // One shared TNullLog serves every null argument.
    static const auto nullLog = std::make_shared<TNullLog>();
    return aLog ? aLog : nullLog;
}

void TLogGroup::Clear()
{
    for (auto& item : FItems)
        item->Clear();
}

void TLogGroup::Flush()
{
    for (auto& item : FItems)
        item->Flush();
}

void TLogGroup::DoBeginUpdate()
{
    for (auto& item : FItems)
        item->BeginUpdate();
}

void TLogGroup::DoEndUpdate()
{
    for (auto& item : FItems)
        item->EndUpdate();
}

void TLogGroup::DoWrite(TLogMessageType aType, const std::string& aMessage)
{
    for (auto& item : FItems)
        item->Write(aType, aMessage);
}

void TLinesLog::Clear() { FLines.clear(); }

void TLinesLog::DoWrite(TLogMessageType aType, const std::string& aMessage)
{
    if (!HasLogType(FMessageFilter, aType))
        return;
    // Below the cap a line is stored; the write that reaches the cap stores one overflow error
    // instead, and later writes are dropped. With a cap of 100, the log ends with 101 lines.
    int count = int(FLines.size());
    if (count < FMaxLogLineCount) {
        std::string text = aMessage;
        // An empty line only parts groups of lines: it carries no time.
        if (FWriteDateTime && !aMessage.empty()) {
            std::time_t now = std::time(nullptr);
            std::tm tm{};
            localtime_r(&now, &tm);
            char buf[16];
            std::strftime(buf, sizeof buf, "%H:%M:%S ", &tm);
            text = buf + text;
        }
        FLines.push_back({aType, std::move(text)});
    } else if (count == FMaxLogLineCount) {
        FLines.push_back({lmtError, cLogOverflowMessage});
    }
}

} // namespace Plankat
