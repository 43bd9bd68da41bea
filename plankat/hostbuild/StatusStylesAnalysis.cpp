/*
 * Analyse resets the counters, drops any pending style changes and empties the shared style
 * registry. It then walks every style class of the classifier, reads each host style's painters,
 * and either adds a symbol or complex style set to the registry or records findings through Add.
 * RemoveStatusPainters needs a finished analysis with no errors; it strips the status painters
 * from the host style objects and keeps those objects in FChangedStyles. Save writes the registry,
 * reads it back to compare counts, and only then stores the kept styles in the database;
 * DiscardChanges and the destructor drop them instead.
 */
#include "plankat/hostbuild/StatusStylesAnalysis.h"

#include "plankat/classifier/ZemisLink.h"
#include "plankat/frame/ZemisAPIHelper.h"
#include "plankat/support/Exceptions.h"
#include "plankat/support/Text.h"

namespace Plankat {

namespace {

const char* const cSymbolComment = "символ";

// The statuses found on the painters, and whether some painter has none.
struct TPainterStatuses {
    TDataObjectStatuses Found;
    bool SomeWithout = false;
    // Status of the first painter that has one; stays dosUnknown when no painter does.
    TDataObjectStatus First = dosUnknown;
};

TPainterStatuses ReadPainterStatuses(IZemisPainters& aPainters)
{
    TPainterStatuses r;
    for (int i = 0, n = aPainters.Count(); i < n; ++i) {
        TDataObjectStatus s = StatusFromPainterComment(aPainters.Item(i)->Comment());
        if (s == dosUnknown) {
            r.SomeWithout = true;
            continue;
        }
        // First is set only while Found is still empty, so it is the first status in painter
        // order: comments "", "2", "1" give First planned for placement and SomeWithout true.
        if (r.Found.Empty())
            r.First = s;
        r.Found.Include(s);
    }
    return r;
}

// Deletes, last to first, every painter whose status is not aKeep.
void KeepOnly(IZemisPainters& aPainters, TDataObjectStatus aKeep)
{
    // Walks backwards so that each Delete shifts only indexes already visited.
    for (int i = aPainters.Count() - 1; i >= 0; --i)
        if (StatusFromPainterComment(aPainters.Item(i)->Comment()) != aKeep)
            aPainters.Delete(i);
}

// The host style of a style class, or nullptr when the database has none with the link's id.
ZPtr<IZemisStyle> HostStyle(IZemisDb& aDb, const TMetaClass& aStyleClass)
{
    const std::string& id = aStyleClass.FZemisLink->FId;
    // An empty id is never looked up in the database.
    if (id.empty() || !aDb.StyleExists(id))
        return nullptr;
    return aDb.StyleFromID(id);
}

template <class F> void ForEachStyleClass(const TClassifier& aClassifier, F&& aHandler)
{
    aClassifier.FClassses.ForEachClass([&](const TMetaClassPtr& aClass) {
        // Only classes that are TMetaStyleClass reach the handler; every other class is skipped
        // without a finding.
        if (auto* styleClass = dynamic_cast<TMetaStyleClass*>(aClass.get()))
            aHandler(*styleClass);
    });
}

} // namespace

// Any value other than WARRNING gives the error word.
const char* StyleErrorTypeWord(TStyleErrorType aType) { return aType == WARRNING ? "Предупреждение" : "Ошибка"; }

std::string TStyleErrors::ErrorToString(const std::string& aDelimiter) const
{
    std::string r;
    for (const auto& item : FLog) {
        // The delimiter goes only between items, so a single item gives none.
        if (!r.empty())
            r += aDelimiter;
        r += StyleErrorTypeWord(item.Type) + std::string(": ") + item.Message;
    }
    return r;
}

TDataObjectStatus StatusFromPainterComment(const std::string& aComment)
{
    // Trimmed and lower-cased first, so " Существующий " and "1" both give dosExisting; only the
    // first two statuses have a word form.
    std::string c = AnsiLowerCase(Trim(aComment));
    if (c == "существующий" || c == "1")
        return dosExisting;
    if (c == "планируемый" || c == "2")
        return dosPlannedForPlacement;
    if (c == "3")
        return dosPlannedForReconstruction;
    if (c == "4")
        return dosPlannedToBeEliminated;
    return dosUnknown;
}

bool IsSymbolStyle(IZemisPainters& aPainters)
{
    // Unlike StatusFromPainterComment, the comment is compared exactly, with no trimming or case
    // folding; two or more painters never make a symbol style.
    return aPainters.Count() == 1 && aPainters.Item(0)->Comment() == cSymbolComment;
}

TStatusStylesAnalysis::TStatusStylesAnalysis(TZemisAPIHelper& aHelper, std::shared_ptr<TClassifier> aClassifier,
                                             std::shared_ptr<TClassifierMetaClassStyles> aStyles)
    : FHelper(aHelper), FClassifier(std::move(aClassifier)), FStyles(std::move(aStyles))
{
}

TStatusStylesAnalysis::~TStatusStylesAnalysis()
{
    // A destructor must not let an exception out, so a failing DropChanges is swallowed here; only
    // std::exception is caught.
    try {
        DiscardChanges();
    } catch (const std::exception&) {
        // The host may be gone already; an unsaved change then goes with it.
    }
}

void TStatusStylesAnalysis::DiscardChanges()
{
    // The map is taken out and emptied before any DropChanges runs, so if one throws, no style is
    // still counted as pending here.
    auto changed = std::move(FChangedStyles);
    FChangedStyles.clear(); // a moved-from map is valid but unspecified
    for (auto& [id, style] : changed)
        style->DropChanges();
}

ZPtr<IZemisStyle> TStatusStylesAnalysis::StyleOf(IZemisDb& aDb, const TMetaClass& aStyleClass)
{
    // A style already stripped by RemoveStatusPainters comes from this map, so a later walk sees
    // the change rather than a fresh copy from the host.
    auto changed = FChangedStyles.find(aStyleClass.FZemisLink->FId);
    return changed != FChangedStyles.end() ? changed->second : HostStyle(aDb, aStyleClass);
}

void TStatusStylesAnalysis::Add(const std::string& aStyleId, const std::string& aStyleName, TStyleErrorType aType,
                                const std::string& aMessage)
{
    // Consecutive findings with the same id and name share one TStyleErrors; a repeat after
    // another style starts a new entry, so findings for A, A, B, A give three entries.
    if (FFindings.empty() || FFindings.back().FStyleId != aStyleId || FFindings.back().FStyleName != aStyleName)
        FFindings.push_back({aStyleId, aStyleName, {}});
    FFindings.back().FLog.push_back({aType, aMessage});
    // The type picks the counter: ERROR raises FErrorCount, anything else FWarningCount.
    ++(aType == ERROR ? FErrorCount : FWarningCount);
}

std::string TStatusStylesAnalysis::Analyse()
{
    FFindings.clear();
    FErrorCount = FWarningCount = 0;
    // Cleared before the walk, so if the walk throws, CheckDone refuses Save and
    // RemoveStatusPainters.
    FDone = false;
    FStylesCount = 0;
    // A new analysis starts from the styles as stored: a strip not saved would otherwise turn the
    // sets derived from the status painters into one-status warnings.
    DiscardChanges();
    // Emptied here and refilled by newSet; IsExist then catches a style id met twice in one walk.
    FStyles->Clear();
    ForEachStyleClass(*FClassifier, [&](const TMetaClass& aStyleClass) { AnalyseStyleClass(aStyleClass); });
    FDone = true;
    return Format("Произведена проверка, сформирован список стилей.\r\nСтилей: %d\r\nОшибок: %d\r\nПредупреждений: %d",
                  {FStylesCount, FErrorCount, FWarningCount});
}

void TStatusStylesAnalysis::AnalyseStyleClass(const TMetaClass& aStyleClass)
{
    const std::string& styleId = aStyleClass.FZemisLink->FId;
    // Checks run in order: host style, base class, symbol style, then status painters. Each early
    // return leaves the class without a set.
    auto style = HostStyle(*FHelper.ActiveDb(), aStyleClass);
    if (!style) {
        Add(styleId, {}, ERROR, Format("Не найден стиль для класса \"%s\"", {aStyleClass.ToString()}));
        return;
    }
    std::string name = style->Name();
    const TMetaClass* base = aStyleClass.Base();
    if (!base) {
        Add(styleId, name, ERROR, Format("Не найден базовый класс для класса \"%s\"", {aStyleClass.ToString()}));
        return;
    }
    auto painters = style->Painters();
    // Every stored set also counts in FStylesCount, which RemoveStatusPainters compares with the
    // registry's size.
    auto newSet = [&](TMetaClassStylesPtr aSet) {
        aSet->FGeometryType = aStyleClass.BaseGeometryType();
        FStyles->Add(std::move(aSet));
        ++FStylesCount;
    };
    bool hasStatusField = base->FindStatusField(false) != nullptr;
    // A symbol style gets its set even when status fields are missing; their absence only warns.
    if (IsSymbolStyle(*painters)) {
        if (!base->FindRegionalStatusField(false))
            Add(styleId, name, WARRNING,
                Format("Для символьного класса \"%s\" не найдено поле регионального статуса", {base->ToString()}));
        if (!hasStatusField)
            Add(styleId, name, WARRNING, Format("Для символьного класса \"%s\" не найдено поле статуса", {base->ToString()}));
        if (FStyles->IsExist(styleId))
            Add(styleId, name, ERROR, Format("Повторный обход стиля \"%s\"", {name}));
        else
            newSet(std::make_shared<TSymbolMetaClassStyles>(base->FId, styleId));
        return;
    }
    TPainterStatuses statuses = ReadPainterStatuses(*painters);
    // With status painters and a status field, marked painters mixed with unmarked ones are an
    // error, a single status is only a warning, and two or more statuses give a complex set.
    if (!statuses.Found.Empty() && hasStatusField) {
        if (statuses.SomeWithout)
            Add(styleId, name, ERROR, Format("У стиля \"%s\" не правильно расставлены статусы", {name}));
        else if (statuses.Found.Count() == 1)
            Add(styleId, name, WARRNING, Format("У стиля \"%s\" только один стутус", {name}));
        else if (FStyles->IsExist(styleId))
            Add(styleId, name, ERROR, Format("Повторный обход стиля \"%s\"", {name}));
        else {
            auto set = std::make_shared<TComplexMetaClassStyles>(base->FId, styleId);
            // For each status from dosExisting to dosPlannedToBeEliminated the painters are cloned
            // and cut to that status. Comments "1", "2", "2" give one painter for existing and two
            // for placement, and the empty clones for 3 and 4 are skipped.
            for (int s = dosExisting; s <= dosPlannedToBeEliminated; ++s) {
                auto clone = painters->Clone();
                KeepOnly(*clone, TDataObjectStatus(s));
                if (clone->Count() > 0)
                    set->ReplacePaintersFor(TDataObjectStatus(s), clone, false);
            }
            newSet(std::move(set));
        }
    } else if (!statuses.Found.Empty()) {
        // Without a status field, painters marked only as existing are accepted silently and any
        // other status set is an error; no set is stored in this branch.
        if (statuses.Found != TDataObjectStatuses{dosExisting})
            Add(styleId, name, ERROR,
                Format("У стиля \"%s\" заданы статусы, но у соотвествующего класса \"%s\" не найдено поле статус",
                       {name, base->ToString()}));
    } else if (hasStatusField) {
        // A status field with no status painters is an error; with neither, the class gets no set
        // and no finding.
        Add(styleId, name, ERROR,
            Format("У стиля \"%s\" не заданы статусы, но у соотвествующего класса \"%s\" найдено поле статус",
                   {name, base->ToString()}));
    }
}

void TStatusStylesAnalysis::CheckDone() const
{
    if (!FDone)
        throw EPlankatAddonException("Не произведен анализ и проверка на ошибки, нажмите кнопку \"Сформировать\"");
}

void TStatusStylesAnalysis::Save(const std::string& aFileName)
{
    CheckDone();
    FStyles->SaveToFile(aFileName);
    // The file is read back through a fresh registry, so a count differing from FStyles throws
    // before any host style is stored.
    TClassifierMetaClassStyles readBack(&FHelper);
    readBack.LoadFromFile(aFileName);
    if (readBack.Count() != FStyles->Count())
        throw EPlankatAddonException("Количество сохраненных объектов не совпадает с количеством считанных");
    // Stored only now that the sets that hold the status painters are safe in the file. A style that
    // fails stays kept here, so a second save can store it.
    while (!FChangedStyles.empty()) {
        // Each style is erased only after its Update returns, so if one throws, it and the styles
        // after it stay pending for a later Save.
        FChangedStyles.begin()->second->Update();
        FChangedStyles.erase(FChangedStyles.begin());
    }
}

std::string TStatusStylesAnalysis::RemoveStatusPainters()
{
    CheckDone();
    // Needs a finished analysis with no errors, a non-empty registry, and as many sets as the walk
    // counted.
    if (FErrorCount > 0)
        throw EPlankatAddonException("Статусные стили содержат ошибки, для продолжения исправьте их");
    if (FStyles->Count() == 0)
        throw EPlankatAddonException("Не найдено ни одного стиля");
    if (size_t(FStylesCount) != FStyles->Count())
        throw EPlankatAddonException(Format("Количество обработанных стилей (= %d) не совпадает с количеством сохраненных (= %d)",
                                            {FStylesCount, FStyles->Count()}));
    // Only the findings are reset, so the list shows problems of this removal while the counters
    // keep their analysis values.
    FFindings.clear();
    auto db = FHelper.ActiveDb();
    ForEachStyleClass(*FClassifier, [&](const TMetaClass& aStyleClass) {
        const std::string& id = aStyleClass.FZemisLink->FId;
        // For a style already stripped, StyleOf returns the kept copy; a second call then finds a
        // single status and skips it.
        auto style = StyleOf(*db, aStyleClass);
        if (!style)
            return;
        auto painters = style->Painters();
        if (IsSymbolStyle(*painters))
            return;
        TPainterStatuses statuses = ReadPainterStatuses(*painters);
        // Missing styles, symbol styles and styles with fewer than two statuses are left
        // untouched.
        if (statuses.Found.Count() < 2)
            return;
        // Keeps only the painters of the first status in painter order: "2", "1", "2" keeps the
        // two planned painters.
        KeepOnly(*painters, statuses.First);
        if (painters->Count() == 0) {
            style->DropChanges();
            std::string name = style->Name();
            Add(id, name, ERROR, Format("У стиля \"%s\" после нормализации не осталось статусов", {name}));
            return;
        }
        // Not stored here: Save stores it once the user saves the sets.
        FChangedStyles[id] = style;
    });
    return "Удалены вспомогательные стили статусов";
}

std::string TStatusStylesAnalysis::LogText() const
{
    std::string r;
    for (const auto& f : FFindings) {
        if (!r.empty())
            r += "\r\n";
        // Each block ends with CR LF, and another CR LF goes before the next block, which gives
        // the empty line between styles.
        r += Format("Стиль: %s [%s]", {f.FStyleName, f.FStyleId}) + "\r\n" + f.ErrorToString("\r\n") + "\r\n";
    }
    return r;
}

} // namespace Plankat
