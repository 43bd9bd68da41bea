#pragma once
// A streaming XML writer with a fixed layout: UTF-8, "\n" line breaks, every element on its own line
// indented by one tab per level, a text value on its own line one level deeper than its element, an
// element without content as an empty-element tag, no line break after the last end tag. Output is
// kept in memory until a flush; a group of writes can be taken back as a whole, so a failure in the
// middle of a group never leaves unbalanced tags behind.
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace Plankat {

class TXmlStreamWriter {
public:
    TXmlStreamWriter();
    // Removes the unfinished file of a writer that was not closed.
    ~TXmlStreamWriter();
    TXmlStreamWriter(const TXmlStreamWriter&) = delete;
    TXmlStreamWriter& operator=(const TXmlStreamWriter&) = delete;

    // Output goes to "<path>.tmp"; Close renames it over aPath, so the file appears only complete.
    // Raises EInOutError with the system's reason when the file cannot be created.
    void Open(const std::string& aPath);
    // Flushes, closes and renames the file; raises EInOutError when that fails. A non-empty aHead
    // goes before everything written (for a head that is known only at the end).
    void Close(std::string_view aHead = {});

    // Carries on inside an element whose start tag and first content another writer wrote: what
    // follows is laid out one level below it, and ending it writes its end tag on a line of its own.
    void ContinueInside(std::string_view anElement);

    // <?xml version="1.0" encoding="utf-8"?>
    void WriteDeclaration();
    // Names must be XML names: otherwise EXmlError "\"%s\" is not a valid element name." (or
    // "... attribute name."). Text that is not UTF-8 or holds a control character XML cannot carry
    // raises EXmlError; nothing is written then.
    void StartElement(std::string_view aName);
    // Only right after StartElement.
    void Attribute(std::string_view aName, std::string_view aValue);
    void Text(std::string_view aText);
    void EndElement();
    // StartElement, Text, EndElement.
    void TextElement(std::string_view aName, std::string_view aText);
    // Text without escaping or checks, for text the caller made of digits and separators only.
    void TrustedText(std::string_view aText);
    int Depth() const { return int(FOpen.Starts.size()); }

    // Writes after BeginGroup stay in memory until CommitGroup; RollbackGroup takes them back and
    // restores the open elements as they were. Groups do not nest.
    void BeginGroup();
    void CommitGroup();
    void RollbackGroup();

    // What is written and not yet flushed to the file (all of it when no file is open).
    const std::string& Buffered() const { return FBuffer; }

private:
    void CloseStartTag();
    void NewLine(size_t aLevel);
    void CheckName(std::string_view aName, const char* aKind);
    void AppendEscaped(std::string_view aText, bool anAttribute);
    void FlushIfLarge();
    void Flush();

    struct THash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_set<std::string, THash, std::equal_to<>> FValidNames;
    // The names of the open elements, one after the other, and where each starts: no allocation per
    // element once the writer is warm.
    struct TOpenElements {
        std::string Names;
        std::vector<size_t> Starts;
        void Push(std::string_view aName)
        {
            Starts.push_back(Names.size());
            Names += aName;
        }
        std::string_view Back() const { return std::string_view(Names).substr(Starts.back()); }
        void Pop()
        {
            Names.resize(Starts.back());
            Starts.pop_back();
        }
    };
    TOpenElements FOpen;
    std::string FBuffer;
    bool FStartTagOpen = false;
    bool FEmpty = true; // nothing written yet

    struct TGroupMark {
        bool Active = false;
        size_t BufferSize = 0;
        TOpenElements Open;
        bool StartTagOpen = false;
        bool Empty = true;
    } FGroup;

    std::FILE* FFile = nullptr;
    std::string FPath;
    std::string FTempPath;
};

} // namespace Plankat
