#pragma once
// The administrator's work on status styles: derives the class style sets from the host styles (their
// painters marked with status comments) and lists what is wrong, saves the sets with a read-back
// check, and strips the auxiliary status painters from the styles. A dialog only shows the findings.
#include "plankat/classifier/Classifier.h"
#include "plankat/classifier/ClassifierMetaClassStyles.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Plankat {

class TZemisAPIHelper;

enum TStyleErrorType : uint8_t { WARRNING = 0, ERROR = 1 };
// "Предупреждение" or "Ошибка".
const char* StyleErrorTypeWord(TStyleErrorType aType);

// The findings of one style (or of a style class whose style is missing: no name).
class TStyleErrors {
public:
    struct TItem {
        TStyleErrorType Type;
        std::string Message;
    };

    std::string FStyleId;
    std::string FStyleName;
    std::vector<TItem> FLog;

    // "Предупреждение: ..." / "Ошибка: ..." joined by the delimiter.
    std::string ErrorToString(const std::string& aDelimiter) const;
};

// The status a painter's comment gives (lower-cased and trimmed): "существующий" or "1" existing,
// "планируемый" or "2" planned for placement, "3" reconstruction, "4" elimination; anything else none
// (dosUnknown).
TDataObjectStatus StatusFromPainterComment(const std::string& aComment);
// Exactly one painter, commented "символ".
bool IsSymbolStyle(IZemisPainters& aPainters);

class TStatusStylesAnalysis {
public:
    // aStyles is the live registry the facade draws with; the analysis empties and refills it.
    TStatusStylesAnalysis(TZemisAPIHelper& aHelper, std::shared_ptr<TClassifier> aClassifier,
                          std::shared_ptr<TClassifierMetaClassStyles> aStyles);

    // Drops the styles changed and not saved.
    ~TStatusStylesAnalysis();
    TStatusStylesAnalysis(TStatusStylesAnalysis&&) = default;

    // "Сформировать": walks every style class of the classifier as the database holds it (styles
    // changed and not saved are dropped first), lists the findings and stores a set for every sound
    // style. Returns the closing message.
    std::string Analyse();
    // "Сохранить ...": saves the registry and reads the file back; a different count raises
    // "Количество сохраненных объектов не совпадает с количеством считанных" and stores nothing
    // else. Then the styles changed by RemoveStatusPainters are stored in the database.
    void Save(const std::string& aFileName);
    // "Удалить методы статусов": keeps in every style with painters of two or more statuses only the
    // painters of the first status found. The changed styles are kept here, not stored: Save stores
    // them, DiscardChanges (or the end of the analysis) drops them. Returns the closing message.
    std::string RemoveStatusPainters();
    // Drops the styles changed and not saved; the database keeps its styles.
    void DiscardChanges();
    // Styles changed by RemoveStatusPainters and not yet saved.
    size_t PendingStyleCount() const { return FChangedStyles.size(); }

    bool Done() const { return FDone; }
    // Raises "Не произведен анализ и проверка на ошибки, нажмите кнопку \"Сформировать\"" before Analyse.
    void CheckDone() const;
    int ErrorCount() const { return FErrorCount; }
    int WarningCount() const { return FWarningCount; }
    int StylesCount() const { return FStylesCount; }
    const std::vector<TStyleErrors>& Findings() const { return FFindings; }
    // For every style with findings "Стиль: name [id]", its findings one per line, an empty line
    // between styles; lines end with CR LF.
    std::string LogText() const;

private:
    void Add(const std::string& aStyleId, const std::string& aStyleName, TStyleErrorType aType, const std::string& aMessage);
    void AnalyseStyleClass(const TMetaClass& aStyleClass);
    // The style of a style class: the changed one kept here, else the database's; nullptr when the
    // database has none with the link's id.
    ZPtr<IZemisStyle> StyleOf(IZemisDb& aDb, const TMetaClass& aStyleClass);

    TZemisAPIHelper& FHelper;
    std::shared_ptr<TClassifier> FClassifier;
    std::shared_ptr<TClassifierMetaClassStyles> FStyles;
    std::vector<TStyleErrors> FFindings;
    // Styles changed by RemoveStatusPainters, by id: the host hands out a fresh style per lookup, so
    // the change lives only in these objects until Save.
    std::map<std::string, ZPtr<IZemisStyle>> FChangedStyles;
    int FErrorCount = 0;
    int FWarningCount = 0;
    int FStylesCount = 0;
    bool FDone = false;
};

} // namespace Plankat
