#include "zemis/db/PgConnection.h"

#include "plankat/support/Numbers.h"
#include "plankat/support/Text.h"
#include "zemis/db/PgDialect.h"

#include <libpq-fe.h>

#include <algorithm>
#include <bit>
#include <map>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace Zemis {

using Plankat::EZemisHostError;

namespace {

// Type OIDs of the built-in types (pg_type.dat); stable across server versions.
enum : Oid {
    oidBool = 16, oidBytea = 17, oidName = 19, oidInt8 = 20, oidInt2 = 21, oidInt4 = 23, oidText = 25,
    oidOid = 26, oidJson = 114, oidFloat4 = 700, oidFloat8 = 701, oidUnknown = 705, oidBpchar = 1042,
    oidVarchar = 1043, oidNumeric = 1700
};

const char* const ErrorPrefix = "Ошибка базы данных: ";
const char* const IndexOutOfRange = "column index out of range";

// The kind a column of this type reads as; aBinary tells whether its binary form is decoded here
// (a statement with any other column asks for the text form of all).
TColumnKind KindOfType(Oid aType, bool& aBinary)
{
    aBinary = true;
    switch (aType) {
    case oidBool: case oidInt2: case oidInt4: case oidInt8: case oidOid: return TColumnKind::Integer;
    case oidFloat4: case oidFloat8: return TColumnKind::Float;
    case oidNumeric: aBinary = false; return TColumnKind::Float;
    case oidBytea: return TColumnKind::Blob;
    case oidText: case oidVarchar: case oidBpchar: case oidName: case oidUnknown: case oidJson:
        return TColumnKind::Text;
    default: aBinary = false; return TColumnKind::Text;
    }
}

template <class T> T BigEndian(std::string_view aBytes)
{
    std::make_unsigned_t<T> v = 0;
    for (size_t i = 0; i < sizeof(T) && i < aBytes.size(); ++i)
        v = std::make_unsigned_t<T>((v << 8) | static_cast<unsigned char>(aBytes[i]));
    return static_cast<T>(v);
}

// A double as an integer the way SQLite converts one: truncated, clamped to the int64 range.
int64_t DoubleToInt(double aValue)
{
    if (std::isnan(aValue)) return 0;
    if (aValue <= double(std::numeric_limits<int64_t>::min())) return std::numeric_limits<int64_t>::min();
    if (aValue >= double(std::numeric_limits<int64_t>::max())) return std::numeric_limits<int64_t>::max();
    return int64_t(aValue);
}

// The number a text starts with, as SQLite reads a text value as a number: blanks skipped, then the
// longest decimal number ("12abc" is 12, "1e3" is 1000, "abc" is 0). The forms are the "C" forms.
double LeadingFloat(std::string_view aText)
{
    std::string_view s = Plankat::TrimmedView(aText);
    if (s.starts_with('+')) s.remove_prefix(1);
    size_t digit = s.starts_with('-') ? 1 : 0;
    if (s.size() <= digit || !(std::isdigit(static_cast<unsigned char>(s[digit])) || s[digit] == '.')) return 0;
    double v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    return v;
}

// The integer a text starts with, as SQLite reads a text value as an integer: blanks skipped, then
// the longest integer prefix ("12.7" is 12, "1e3" is 1), clamped to the int64 range.
int64_t LeadingInt(std::string_view aText)
{
    std::string_view s = Plankat::TrimmedView(aText);
    if (s.starts_with('+')) s.remove_prefix(1);
    int64_t v = 0;
    if (std::from_chars(s.data(), s.data() + s.size(), v).ec == std::errc::result_out_of_range)
        return s.starts_with('-') ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    return v;
}

// The text form of a float column ("Infinity", "-Infinity", "NaN" besides decimal numbers).
double ServerFloat(std::string_view aText)
{
    if (aText == "Infinity") return std::numeric_limits<double>::infinity();
    if (aText == "-Infinity") return -std::numeric_limits<double>::infinity();
    if (aText == "NaN") return std::numeric_limits<double>::quiet_NaN();
    return LeadingFloat(aText);
}

// The bytes of bytea in its text form ("\x" and hexadecimal digits).
std::string ByteaFromText(std::string_view aText)
{
    if (!aText.starts_with("\\x")) return std::string(aText);
    auto nibble = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    std::string r;
    r.reserve(aText.size() / 2);
    for (size_t i = 2; i + 1 < aText.size(); i += 2)
        r += char(nibble(aText[i]) << 4 | nibble(aText[i + 1]));
    return r;
}

// Where the password of a URI stands (raw, still percent-encoded): in its user part and in a
// "password=" parameter.
std::vector<std::pair<size_t, size_t>> PasswordSpans(std::string_view aUri)
{
    std::vector<std::pair<size_t, size_t>> r;
    size_t start = aUri.find("://");
    if (start == std::string_view::npos) return r;
    start += 3;
    size_t end = aUri.find_first_of("/?", start);
    if (end == std::string_view::npos) end = aUri.size();
    size_t at = aUri.substr(0, end).rfind('@');
    if (at != std::string_view::npos && at >= start) {
        size_t colon = aUri.substr(0, at).find(':', start);
        if (colon != std::string_view::npos) r.emplace_back(colon + 1, at - colon - 1);
    }
    size_t query = aUri.find('?', start);
    for (size_t p = query; p != std::string_view::npos && p < aUri.size();) {
        size_t next = aUri.find('&', p + 1);
        size_t stop = next == std::string_view::npos ? aUri.size() : next;
        std::string_view param = aUri.substr(p + 1, stop - p - 1);
        if (param.starts_with("password=")) r.emplace_back(p + 1 + 9, param.size() - 9);
        p = next;
    }
    return r;
}

std::string PercentDecoded(std::string_view aText)
{
    std::string r;
    for (size_t i = 0; i < aText.size(); ++i) {
        unsigned code = 0;
        const char* hex = aText.data() + i + 1;
        if (aText[i] == '%' && i + 2 < aText.size() && std::from_chars(hex, hex + 2, code, 16).ptr == hex + 2) {
            r += char(code);
            i += 2;
        } else {
            r += aText[i];
        }
    }
    return r;
}

// A server's message for the user: its first line without a severity ("FATAL:  "), trimmed, with
// the password (if any) never shown. libpq's own messages add lines of advice after the first.
std::string CleanMessage(std::string_view aMessage, const std::string& aPassword)
{
    std::string_view s = Plankat::TrimmedView(aMessage);
    s = s.substr(0, s.find('\n'));
    for (std::string_view severity : {"FATAL:", "ERROR:", "PANIC:"})
        if (s.starts_with(severity)) s.remove_prefix(severity.size());
    std::string r = Plankat::Trim(s);
    return aPassword.empty() ? r : Plankat::ReplaceAll(r, aPassword, "***");
}

void IgnoreNotice(void*, const char*) {}

bool IsIdentChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || static_cast<unsigned char>(c) >= 0x80;
}

// Does a statement text change the schema? Only such texts outdate the statements prepared before.
bool MayChangeSchema(std::string_view aSql)
{
    std::string lower = Plankat::LowerCaseLatin(aSql);
    return lower.find("create") != std::string::npos || lower.find("alter") != std::string::npos ||
        lower.find("drop") != std::string::npos;
}

// Is a statement text an INSERT, UPDATE or DELETE (the writes that may be queued)?
bool IsPlainWrite(std::string_view aSql)
{
    std::string head = Plankat::LowerCaseLatin(Plankat::TrimmedView(aSql).substr(0, 7));
    return head.starts_with("insert") || head.starts_with("update") || head.starts_with("delete");
}

// Queued writes whose results are read at the latest after this many.
const int cMaxQueued = 2000;
// Rows of one insert sent together at the most.
const int cMaxHeldRows = 100;

// For "INSERT INTO t(…) VALUES($1, …, $k)" with nothing after the values (aCount = k): the text up
// to and with "VALUES" and the table as written; false for any other statement.
bool SplitPlainInsert(const std::string& aSql, int aCount, std::string& aHead, std::string& aTable)
{
    std::string lower = Plankat::LowerCaseLatin(aSql);
    size_t into = lower.find("into"), values = lower.rfind("values");
    if (aCount < 1 || into == std::string::npos || values == std::string::npos || values < into) return false;
    std::string expected = "(", tail;
    for (int i = 1; i <= aCount; ++i) expected += (i > 1 ? ",$" : "$") + Plankat::IntToStr(i);
    expected += ")";
    for (char c : std::string_view(aSql).substr(values + 6))
        if (!std::isspace(static_cast<unsigned char>(c))) tail += c;
    aHead = aSql.substr(0, values + 6);
    size_t end = std::min(aHead.find('(', into), values);
    if (tail != expected) return false;
    // No parameter, string or quote before the values; "…" identifiers may hold anything but '"'.
    bool quoted = false;
    for (char c : aHead) {
        if (c == '"') quoted = !quoted;
        else if (!quoted && (c == '$' || c == '\'' || c == '?')) return false;
    }
    aTable = Plankat::Trim(std::string_view(aHead).substr(into + 4, end - into - 4));
    return !aTable.empty();
}

class TPgStatement : public TDbStatement, public TPgBatch {
public:
    TPgStatement(TPgConnection& aDb, std::string_view aSql) : FDb(aDb), FName(aDb.NextStatementName())
    {
        FSql = PgPlaceholders(aSql, FParamCount);
        FValues.resize(FParamCount);
        FNull.assign(FParamCount, true);
        FBinaryParam.assign(FParamCount, 0);
        FParamValues.resize(FParamCount);
        FParamLengths.resize(FParamCount);
        PrepareOnServer();
    }

    ~TPgStatement() override
    {
        ClearResult();
        if (FRows > 0 && FDb.Closing()) FDb.ForgetBatch(this);
        else if (FRows > 0) FDb.SendBatches();
        if (!FPrepared || FDb.Closing() || PQstatus(FDb.Handle()) != CONNECTION_OK) return;
        Deallocate(FName);
        if (FBatchEpoch == FDb.FailedSyncs())
            for (auto& [rows, name] : FBatchNames) Deallocate(name);
    }

    uint32_t Table() const override { return FTable; }

    void SendRows() override
    {
        if (FRows == 0 || FSending) return;
        FSending = true;
        FDb.SendBatchesOf(FParents);
        FSending = false;
        int rows = FRows, n = rows * FParamCount;
        const std::string& name = rows == 1 ? FName : BatchName(rows);
        for (int i = 0; i < n; ++i) {
            FRowPointers[i] = FRowNull[i] ? nullptr : FRowValues[i].c_str();
            FRowLengths[i] = int(FRowValues[i].size());
        }
        if (!PQsendQueryPrepared(FDb.Handle(), name.c_str(), n, FRowPointers.data(), FRowLengths.data(), FRowBinary.data(), 0))
            FDb.NoteSendFailure();
        FRows = 0;
        FDb.ForgetBatch(this);
    }

    void DropRows() override { FRows = 0; }

    TDbStatement& Bind(int anIndex, int64_t aValue) override { return SetParam(anIndex, Plankat::IntToStr(aValue), false); }
    // Seventeen significant digits read back as the same double; "inf" and "nan" as the server reads them.
    TDbStatement& Bind(int anIndex, double aValue) override { return SetParam(anIndex, Plankat::FormatGeneral(aValue, 17), false); }
    TDbStatement& Bind(int anIndex, std::string_view aText) override
    {
        if (aText.find('\0') != std::string_view::npos)
            throw EZemisHostError(std::string(ErrorPrefix) + "invalid byte sequence for encoding \"UTF8\": 0x00");
        return SetParam(anIndex, std::string(aText), false);
    }
    TDbStatement& BindBlob(int anIndex, std::string_view aBytes) override { return SetParam(anIndex, std::string(aBytes), true); }
    TDbStatement& BindNull(int anIndex) override
    {
        CheckParam(anIndex);
        FNull[anIndex - 1] = true;
        FValues[anIndex - 1].clear();
        return *this;
    }

    bool Step() override
    {
        if (!FResult && Queue()) return false;
        if (!FResult) Execute();
        if (++FRow < PQntuples(FResult)) return true;
        ClearResult();
        return false;
    }

    void Reset() override
    {
        ClearResult();
        FNull.assign(FParamCount, true);
        for (auto& v : FValues) v.clear();
    }

    int ColumnCount() const override { return int(FKinds.size()); }

    TColumnKind Kind(int aColumn) const override
    {
        CheckColumn(aColumn);
        if (!FResult || FRow >= PQntuples(FResult) || PQgetisnull(FResult, FRow, aColumn)) return TColumnKind::Null;
        return FKinds[aColumn];
    }

    int64_t Int(int aColumn) const override
    {
        switch (Kind(aColumn)) {
        case TColumnKind::Null: return 0;
        case TColumnKind::Integer: {
            std::string_view raw = Raw(aColumn);
            if (!FBinaryResults) return raw == "t" ? 1 : raw == "f" ? 0 : LeadingInt(raw);
            switch (FTypes[aColumn]) {
            case oidBool: return raw[0] != 0;
            case oidInt2: return BigEndian<int16_t>(raw);
            case oidInt4: return BigEndian<int32_t>(raw);
            case oidOid: return BigEndian<uint32_t>(raw);
            default: return BigEndian<int64_t>(raw);
            }
        }
        case TColumnKind::Float: return DoubleToInt(Float(aColumn));
        case TColumnKind::Text:
        case TColumnKind::Blob: break;
        }
        return LeadingInt(Raw(aColumn));
    }

    double Float(int aColumn) const override
    {
        switch (Kind(aColumn)) {
        case TColumnKind::Null: return 0;
        case TColumnKind::Integer: return double(Int(aColumn));
        case TColumnKind::Float: {
            std::string_view raw = Raw(aColumn);
            if (!FBinaryResults) return ServerFloat(raw);
            if (FTypes[aColumn] == oidFloat4) return std::bit_cast<float>(BigEndian<uint32_t>(raw));
            return std::bit_cast<double>(BigEndian<uint64_t>(raw));
        }
        case TColumnKind::Text:
        case TColumnKind::Blob: break;
        }
        return LeadingFloat(Raw(aColumn));
    }

    std::string_view BlobView(int aColumn) const override
    {
        TColumnKind kind = Kind(aColumn);
        if (kind == TColumnKind::Null) return {};
        if (kind == TColumnKind::Text || (kind == TColumnKind::Blob && FBinaryResults)) return Raw(aColumn);
        // A converted form, kept until the next step.
        if (FConvertedRow[aColumn] != FRow) {
            FConverted[aColumn] = kind == TColumnKind::Blob ? ByteaFromText(Raw(aColumn))
                : kind == TColumnKind::Integer               ? Plankat::IntToStr(Int(aColumn))
                                                             : Plankat::FloatToStr(Float(aColumn));
            FConvertedRow[aColumn] = FRow;
        }
        return FConverted[aColumn];
    }

private:
    void PrepareOnServer()
    {
        FDb.Sync();
        PGconn* conn = FDb.Handle();
        PQclear(FDb.Check(PQprepare(conn, FName.c_str(), FSql.c_str(), FParamCount, nullptr)));
        FPrepared = true;
        PGresult* desc = FDb.Check(PQdescribePrepared(conn, FName.c_str()));
        int n = PQnfields(desc);
        FTypes.resize(n);
        FKinds.resize(n);
        FBinaryResults = true;
        for (int i = 0; i < n; ++i) {
            bool binary;
            FTypes[i] = PQftype(desc, i);
            FKinds[i] = KindOfType(FTypes[i], binary);
            FBinaryResults = FBinaryResults && binary;
        }
        PQclear(desc);
        FWrite = n == 0 && IsPlainWrite(FSql);
        FHeldRows = 0;
        std::string table;
        if (FWrite && SplitPlainInsert(FSql, FParamCount, FBatchHead, table)) FindTable(table);
        FConverted.assign(n, std::string());
        FConvertedRow.assign(n, -1);
        FGeneration = FDb.SchemaGeneration();
    }

    void BindParams()
    {
        for (int i = 0; i < FParamCount; ++i) {
            FParamValues[i] = FNull[i] ? nullptr : FValues[i].c_str();
            FParamLengths[i] = int(FValues[i].size());
        }
    }

    // The table a plain insert writes and the tables it refers to: its rows may then be held.
    void FindTable(const std::string& aTable)
    {
        const char* sql = "SELECT c.oid, (SELECT string_agg(CAST(f.confrelid AS text), ' ') FROM pg_constraint f "
                          "WHERE f.contype = 'f' AND f.conrelid = c.oid) FROM pg_class c WHERE c.oid = to_regclass($1)";
        const char* param = aTable.c_str();
        PGresult* r = FDb.Check(PQexecParams(FDb.Handle(), sql, 1, nullptr, &param, nullptr, nullptr, 0));
        if (PQntuples(r) == 1) {
            std::string_view oid = PQgetvalue(r, 0, 0);
            std::from_chars(oid.data(), oid.data() + oid.size(), FTable);
            FParents.clear();
            std::string_view parents = PQgetvalue(r, 0, 1);
            for (size_t p = 0; p < parents.size();) {
                uint32_t parent = 0;
                auto end = std::from_chars(parents.data() + p, parents.data() + parents.size(), parent).ptr;
                if (parent != FTable) FParents.push_back(parent);
                p = size_t(end - parents.data()) + 1;
            }
            FHeldRows = std::min(cMaxHeldRows, 65535 / FParamCount);
            size_t n = size_t(FHeldRows) * size_t(FParamCount);
            FRowValues.resize(n);
            FRowNull.resize(n);
            FRowBinary.resize(n);
            FRowPointers.resize(n);
            FRowLengths.resize(n);
        }
        PQclear(r);
    }

    // The statement inserting aRows rows at once, prepared in the queue when first needed.
    const std::string& BatchName(int aRows)
    {
        if (FBatchEpoch != FDb.FailedSyncs()) {
            FBatchNames.clear();
            FBatchEpoch = FDb.FailedSyncs();
        }
        std::string& name = FBatchNames[aRows];
        if (name.empty()) {
            std::string sql = FBatchHead;
            for (int r = 0; r < aRows; ++r) {
                sql += r ? ", (" : " (";
                for (int i = 1; i <= FParamCount; ++i) sql += (i > 1 ? ", $" : "$") + Plankat::IntToStr(int64_t(r) * FParamCount + i);
                sql += ")";
            }
            name = FDb.NextStatementName();
            if (!PQsendPrepare(FDb.Handle(), name.c_str(), sql.c_str(), aRows * FParamCount, nullptr)) FDb.NoteSendFailure();
        }
        return name;
    }

    // Keeps the bound values as a row to send with the next ones.
    void HoldRow()
    {
        if (FRows == 0) FDb.NoteHeld(this);
        size_t at = size_t(FRows) * size_t(FParamCount);
        for (int i = 0; i < FParamCount; ++i) {
            FRowValues[at + i] = FValues[i];
            FRowNull[at + i] = FNull[i];
            FRowBinary[at + i] = FBinaryParam[i];
        }
        if (++FRows == FHeldRows) {
            SendRows();
            FDb.NoteQueued(true);
        }
    }

    void Deallocate(const std::string& aName)
    {
        std::string sql = "DEALLOCATE " + aName;
        // While writes are queued, the statement goes after them.
        if (PQpipelineStatus(FDb.Handle()) != PQ_PIPELINE_OFF)
            PQsendQueryParams(FDb.Handle(), sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0);
        else
            PQclear(PQexec(FDb.Handle(), sql.c_str()));
    }

    // Sends a write whose result nobody reads without waiting for it; false when it must run now.
    bool Queue()
    {
        if (!FWrite || !FPrepared || FGeneration != FDb.SchemaGeneration() || !FDb.CanQueue()) return false;
        PGconn* conn = FDb.Handle();
        if (PQpipelineStatus(conn) == PQ_PIPELINE_OFF && !PQenterPipelineMode(conn)) return false;
        if (FHeldRows > 0) {
            HoldRow();
            return true;
        }
        FDb.SendBatches();
        BindParams();
        if (!PQsendQueryPrepared(conn, FName.c_str(), FParamCount, FParamValues.data(), FParamLengths.data(),
                                 FBinaryParam.data(), 0))
            FDb.Check(nullptr);
        FDb.NoteQueued(false);
        return true;
    }

    void Execute()
    {
        FDb.Sync();
        PGconn* conn = FDb.Handle();
        if (FPrepared && FGeneration != FDb.SchemaGeneration()) {
            PQclear(FDb.Check(PQexec(conn, ("DEALLOCATE " + FName).c_str())));
            if (FBatchEpoch == FDb.FailedSyncs())
                for (auto& [rows, name] : FBatchNames) PQclear(FDb.Check(PQexec(conn, ("DEALLOCATE " + name).c_str())));
            FBatchNames.clear();
            FPrepared = false;
        }
        if (!FPrepared) PrepareOnServer();
        BindParams();
        FResult = FDb.Check(PQexecPrepared(conn, FName.c_str(), FParamCount, FParamValues.data(), FParamLengths.data(),
                                           FBinaryParam.data(), FBinaryResults ? 1 : 0));
        FDb.NoteCommand(FResult);
        FRow = -1;
        FConvertedRow.assign(FConvertedRow.size(), -1);
    }

    void ClearResult()
    {
        if (FResult) PQclear(FResult);
        FResult = nullptr;
        FRow = -1;
    }

    void CheckParam(int anIndex) const
    {
        if (anIndex < 1 || anIndex > FParamCount) throw EZemisHostError(std::string(ErrorPrefix) + IndexOutOfRange);
    }
    void CheckColumn(int aColumn) const
    {
        if (aColumn < 0 || aColumn >= int(FKinds.size())) throw EZemisHostError(std::string(ErrorPrefix) + IndexOutOfRange);
    }

    TDbStatement& SetParam(int anIndex, std::string aValue, bool aBinary)
    {
        CheckParam(anIndex);
        FValues[anIndex - 1] = std::move(aValue);
        FNull[anIndex - 1] = false;
        FBinaryParam[anIndex - 1] = aBinary ? 1 : 0;
        return *this;
    }

    std::string_view Raw(int aColumn) const
    {
        return {PQgetvalue(FResult, FRow, aColumn), size_t(PQgetlength(FResult, FRow, aColumn))};
    }

    TPgConnection& FDb;
    std::string FName;
    std::string FSql;
    int FParamCount = 0;
    std::vector<std::string> FValues;
    std::vector<bool> FNull;
    std::vector<int> FBinaryParam;
    std::vector<const char*> FParamValues;
    std::vector<int> FParamLengths;
    bool FPrepared = false;
    std::vector<Oid> FTypes;
    std::vector<TColumnKind> FKinds;
    bool FBinaryResults = true;
    // An insert, update or delete without result columns: queued inside a transaction.
    bool FWrite = false;
    // A plain insert holds up to FHeldRows rows (0: none) for FTable, which refers to FParents;
    // FBatchHead is its text up to "VALUES", FBatchNames its statements by row count, prepared
    // while FailedSyncs() was FBatchEpoch.
    int FHeldRows = 0;
    uint32_t FTable = 0;
    std::vector<uint32_t> FParents;
    std::string FBatchHead;
    std::map<int, std::string> FBatchNames;
    uint64_t FBatchEpoch = 0;
    int FRows = 0;
    bool FSending = false;
    std::vector<std::string> FRowValues;
    std::vector<char> FRowNull;
    std::vector<int> FRowBinary;
    std::vector<const char*> FRowPointers;
    std::vector<int> FRowLengths;
    uint64_t FGeneration = 0;
    PGresult* FResult = nullptr;
    int FRow = -1;
    mutable std::vector<std::string> FConverted;
    mutable std::vector<int> FConvertedRow;
};

} // namespace

std::string PgPlaceholders(std::string_view aSql, int& aCount)
{
    std::string r;
    r.reserve(aSql.size() + 8);
    aCount = 0;
    size_t i = 0;
    auto copyTo = [&](size_t anEnd) {
        anEnd = std::min(anEnd, aSql.size());
        r.append(aSql.substr(i, anEnd - i));
        i = anEnd;
    };
    while (i < aSql.size()) {
        char c = aSql[i];
        if (c == '\'' || c == '"') {
            size_t close = aSql.find(c, i + 1);
            copyTo(close == std::string_view::npos ? close : close + 1); // '' and "" are two quoted runs
        } else if (aSql.substr(i, 2) == "--") {
            copyTo(aSql.find('\n', i));
        } else if (aSql.substr(i, 2) == "/*") {
            size_t p = i + 2;
            for (int depth = 1; depth > 0 && p < aSql.size(); ++p) {
                if (aSql.substr(p, 2) == "/*") ++depth, ++p;
                else if (aSql.substr(p, 2) == "*/") --depth, ++p;
            }
            copyTo(p);
        } else if (c == '$' && (i == 0 || !IsIdentChar(aSql[i - 1]))) {
            // A dollar-quoted string: $tag$ … $tag$ (the tag may be empty; "$1" is not a quote).
            size_t p = i + 1;
            while (p < aSql.size() && IsIdentChar(aSql[p]) && aSql[p] != '$' && !(p == i + 1 && std::isdigit(static_cast<unsigned char>(aSql[p]))))
                ++p;
            if (p < aSql.size() && aSql[p] == '$') {
                std::string_view tag = aSql.substr(i, p - i + 1);
                size_t close = aSql.find(tag, p + 1);
                copyTo(close == std::string_view::npos ? close : close + tag.size());
            } else {
                copyTo(i + 1);
            }
        } else if (c == '?') {
            size_t p = i + 1;
            while (p < aSql.size() && std::isdigit(static_cast<unsigned char>(aSql[p]))) ++p;
            int n = aCount + 1;
            if (p > i + 1 && (!Plankat::TryDecimalStrToInt(aSql.substr(i + 1, p - i - 1), n) || n < 1 || n > 32766))
                throw EZemisHostError(std::string(ErrorPrefix) + "variable number must be between ?1 and ?32766");
            aCount = std::max(aCount, n);
            r += '$';
            r += Plankat::IntToStr(n);
            i = p;
        } else {
            r += c;
            ++i;
        }
    }
    return r;
}

std::string PgUriOfDatabase(const std::string& aUri, const std::string& aName)
{
    size_t start = aUri.find("://");
    start = start == std::string::npos ? 0 : start + 3;
    size_t slash = aUri.find('/', start), query = aUri.find('?', start);
    size_t end = query == std::string::npos ? aUri.size() : query;
    if (slash == std::string::npos || slash > end) slash = end;
    return aUri.substr(0, slash) + "/" + aName + aUri.substr(end);
}

std::string PgUriPassword(std::string_view aUri)
{
    auto spans = PasswordSpans(aUri);
    return spans.empty() ? std::string() : PercentDecoded(aUri.substr(spans.back().first, spans.back().second));
}

std::string PgUriForMessages(std::string_view aUri)
{
    std::string r(aUri);
    auto spans = PasswordSpans(aUri);
    for (auto it = spans.rbegin(); it != spans.rend(); ++it) r.replace(it->first, it->second, "***");
    return r;
}

TPgConnection::TPgConnection(const std::string& aUri, TOpenMode aMode)
    : TDbConnection(PgUriForMessages(aUri), aMode == TOpenMode::ReadOnly, TPgDialect::Instance()), FPassword(PgUriPassword(aUri))
{
    // The URI's own settings override the timeout; nothing overrides the encoding.
    const char* keys[] = {"connect_timeout", "dbname", "client_encoding", "fallback_application_name", nullptr};
    const char* values[] = {"10", aUri.c_str(), "UTF8", "zemis", nullptr};
    FConn = PQconnectdbParams(keys, values, 1);
    if (!FConn || PQstatus(FConn) != CONNECTION_OK) {
        std::string msg = FConn ? CleanMessage(PQerrorMessage(FConn), FPassword) : "out of memory";
        PQfinish(FConn);
        FConn = nullptr;
        throw EZemisHostError("Не удалось подключиться к базе данных \"" + FPath + "\": " + msg);
    }
    // Warnings and notices of the server are not errors, and the engine has no console to show them on.
    PQsetNoticeProcessor(FConn, IgnoreNotice, nullptr);
    if (FReadOnly) Exec("SET default_transaction_read_only = on");
}

TPgConnection::~TPgConnection()
{
    FClosing = true;
    ClearCache();
    PQfinish(FConn);
}

pg_result* TPgConnection::Check(pg_result* aResult)
{
    ExecStatusType status = aResult ? PQresultStatus(aResult) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_EMPTY_QUERY) return aResult;
    Fail(aResult);
}

void TPgConnection::Fail(pg_result* aResult)
{
    const char* primary = aResult ? PQresultErrorField(aResult, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    const char* state = aResult ? PQresultErrorField(aResult, PG_DIAG_SQLSTATE) : nullptr;
    std::string msg = CleanMessage(primary ? primary : PQerrorMessage(FConn), FPassword);
    bool fromServer = state != nullptr;
    bool inFailedTransaction = fromServer && std::strcmp(state, "25P02") == 0;
    PQclear(aResult);
    // An error of the client's own (no SQL state) may be a failed write to a server that is gone;
    // the connection learns that it is closed only when it reads.
    if (!fromServer && PQstatus(FConn) == CONNECTION_OK) PQconsumeInput(FConn);
    if (PQstatus(FConn) == CONNECTION_BAD)
        throw EZemisHostError("Соединение с базой данных \"" + FPath + "\" потеряно: " + msg);
    if (inFailedTransaction && !FAbortMessage.empty()) throw EZemisHostError(FAbortMessage);
    msg = ErrorPrefix + msg;
    if (FAbortMessage.empty() && PQtransactionStatus(FConn) == PQTRANS_INERROR) FAbortMessage = msg;
    throw EZemisHostError(msg);
}

void TPgConnection::NoteCommand(pg_result* aResult)
{
    std::string_view status = PQcmdStatus(aResult);
    if (status.starts_with("INSERT") || status.starts_with("UPDATE") || status.starts_with("DELETE") ||
        status.starts_with("MERGE"))
        Plankat::TryDecimalStrToInt(PQcmdTuples(aResult), FChanges);
    else if (status.starts_with("CREATE") || status.starts_with("ALTER") || status.starts_with("DROP"))
        ++FSchemaGeneration;
}

std::string TPgConnection::NextStatementName() { return "zs" + Plankat::IntToStr(int64_t(++FStatementCount)); }

int TPgConnection::Changes() const
{
    // Answering needs the queued results; the connection itself is not changed by reading them.
    const_cast<TPgConnection*>(this)->Sync();
    return FChanges;
}

bool TPgConnection::CanQueue() const
{
    return !FReadOnly && (PQpipelineStatus(FConn) != PQ_PIPELINE_OFF || PQtransactionStatus(FConn) == PQTRANS_INTRANS);
}

void TPgConnection::NoteQueued(bool aHeldRows)
{
    if (!aHeldRows) FLastHeld = false;
    if (++FQueued >= cMaxQueued) Sync();
}

void TPgConnection::NoteHeld(TPgBatch* aBatch)
{
    FBatches.push_back(aBatch);
    FLastHeld = true;
}

void TPgConnection::SendBatches()
{
    while (!FBatches.empty()) FBatches.front()->SendRows();
}

void TPgConnection::SendBatchesOf(const std::vector<uint32_t>& aTables)
{
    if (aTables.empty()) return;
    std::vector<TPgBatch*> batches = FBatches;
    for (TPgBatch* b : batches)
        if (std::find(aTables.begin(), aTables.end(), b->Table()) != aTables.end()) b->SendRows();
}

void TPgConnection::ForgetBatch(TPgBatch* aBatch) { std::erase(FBatches, aBatch); }

void TPgConnection::Sync()
{
    if (PQpipelineStatus(FConn) == PQ_PIPELINE_OFF) return;
    SendBatches();
    FQueued = 0;
    bool held = FLastHeld;
    FLastHeld = false;
    // The first failure is kept; the writes queued after it did not run (the transaction is aborted).
    PGresult* failed = nullptr;
    bool synced = PQpipelineSync(FConn) == 1;
    for (int idle = 0; synced && idle < 2;) {
        PGresult* r = PQgetResult(FConn);
        if (!r) {
            // Each write's results end with one null; two in a row mean the connection has nothing more.
            ++idle;
            continue;
        }
        idle = 0;
        ExecStatusType status = PQresultStatus(r);
        if (status == PGRES_PIPELINE_SYNC) {
            PQclear(r);
            break;
        }
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
            NoteCommand(r);
            PQclear(r);
        } else if (status == PGRES_PIPELINE_ABORTED || failed) {
            PQclear(r);
        } else {
            failed = r;
        }
    }
    PQexitPipelineMode(FConn);
    if (failed || !synced || FSendFailed) {
        FSendFailed = false;
        ++FFailedSyncs;
        Fail(failed);
    }
    // A held row is one row inserted.
    if (held) FChanges = 1;
}

void TPgConnection::Exec(std::string_view aSql)
{
    Sync();
    std::string sql(aSql);
    PGresult* res = Check(PQexec(FConn, sql.c_str()));
    NoteCommand(res);
    PQclear(res);
    if (MayChangeSchema(aSql)) ++FSchemaGeneration;
}

std::unique_ptr<TDbStatement> TPgConnection::Prepare(std::string_view aSql)
{
    return std::make_unique<TPgStatement>(*this, aSql);
}

void TPgConnection::Begin(bool)
{
    // As in SQLite: a transaction inside a transaction is a mistake of the caller.
    if (PQtransactionStatus(FConn) == PQTRANS_INTRANS || PQtransactionStatus(FConn) == PQTRANS_INERROR ||
        PQpipelineStatus(FConn) != PQ_PIPELINE_OFF)
        throw EZemisHostError(std::string(ErrorPrefix) + "cannot start a transaction within a transaction");
    PQclear(Check(PQexec(FConn, "BEGIN")));
    FAbortMessage.clear();
}

void TPgConnection::Commit()
{
    try {
        Sync();
    } catch (...) {
        Rollback();
        throw;
    }
    if (PQtransactionStatus(FConn) == PQTRANS_INERROR) {
        std::string msg = FAbortMessage.empty() ? std::string(ErrorPrefix) + "transaction aborted" : FAbortMessage;
        Rollback();
        throw EZemisHostError(msg);
    }
    if (PQtransactionStatus(FConn) == PQTRANS_IDLE)
        throw EZemisHostError(std::string(ErrorPrefix) + "cannot commit - no transaction is active");
    PQclear(Check(PQexec(FConn, "COMMIT")));
    FAbortMessage.clear();
}

void TPgConnection::Rollback() noexcept
{
    for (TPgBatch* b : FBatches) b->DropRows();
    FBatches.clear();
    FLastHeld = false;
    try {
        Sync();
    } catch (...) {
        // The transaction ends anyway; what failed in it no longer matters.
    }
    if (PQtransactionStatus(FConn) != PQTRANS_IDLE) PQclear(PQexec(FConn, "ROLLBACK"));
    FAbortMessage.clear();
}

std::unique_ptr<TDbConnection> OpenPgConnection(const std::string& aUri, TOpenMode aMode)
{
    return std::make_unique<TPgConnection>(aUri, aMode);
}

} // namespace Zemis
