/*
 * Supplies the helpers that per-object steps share. GUID syntax is checked by two anchored PCRE2
 * expressions, compiled once per processor. Field values are read and written in record 0 of the
 * map object's semantic data, under the host's table name. That name is resolved through the
 * field's semantic table and cached per table together with the bound host object, so a rebinding
 * is noticed. Lookups that find no field or no bound table raise the add-on exception with the
 * class caption.
 */
#include "plankat/processing/MapObjectsProcessor.h"

// Selects the 8-bit code unit API of PCRE2, so it must come before pcre2.h is included.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "plankat/classifier/ZemisLink.h"
#include "plankat/frame/ZemisAPIHelper.h"
#include "plankat/support/Exceptions.h"
#include "plankat/support/Text.h"

#include <pcre2.h>

namespace Plankat {

namespace {

// A braced GUID, and one without braces.
const char* const cGuidPattern =
    "^(\\{{1}([0-9a-fA-F]){8}-([0-9a-fA-F]){4}-([0-9a-fA-F]){4}-([0-9a-fA-F]){4}-([0-9a-fA-F]){12}\\}{1})$";
const char* const cGuidPattern2 =
    "^(([0-9a-fA-F]){8}-([0-9a-fA-F]){4}-([0-9a-fA-F]){4}-([0-9a-fA-F]){4}-([0-9a-fA-F]){12})$";

// One compiled expression with its match block.
class TRegex {
public:
    explicit TRegex(const char* aPattern)
    {
        int error = 0;
        PCRE2_SIZE offset = 0;
        // No compile options are passed, so matching is case-sensitive and both letter cases are
        // spelled out in the character classes.
        FCode = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(aPattern), PCRE2_ZERO_TERMINATED, 0, &error, &offset, nullptr);
        if (!FCode)
            throw Exception("Invalid regular expression");
        pcre2_jit_compile(FCode, PCRE2_JIT_COMPLETE); // interpreted when JIT is not available
        // The match block is sized for the pattern and reused by every match of this instance, so
        // matches on one instance must not overlap.
        FMatch = pcre2_match_data_create_from_pattern(FCode, nullptr);
    }
    ~TRegex()
    {
        pcre2_match_data_free(FMatch);
        pcre2_code_free(FCode);
    }
    TRegex(const TRegex&) = delete;
    TRegex& operator=(const TRegex&) = delete;

    // "$" would also match before a final line feed: the match must end at the end of the text.
    bool MatchesWhole(std::string_view aText) const
    {
        // PCRE2_NOTEMPTY rejects an empty match, and the leading ^ anchors the match at offset 0.
        int rc = pcre2_match(FCode, reinterpret_cast<PCRE2_SPTR>(aText.data()), aText.size(), 0, PCRE2_NOTEMPTY,
                             FMatch, nullptr);
        // Element 1 of the output vector is the end offset of the whole match. E.g. a 36-character
        // GUID followed by a line feed (37 characters) matches with end 36, so it is rejected.
        return rc > 0 && pcre2_get_ovector_pointer(FMatch)[1] == aText.size();
    }

private:
    pcre2_code* FCode = nullptr;
    pcre2_match_data* FMatch = nullptr;
};

} // namespace

struct TMapObjectsProcessor::TPatterns {
    TRegex Braced{cGuidPattern};
    TRegex Plain{cGuidPattern2};
};

TMapObjectsProcessor::TMapObjectsProcessor() : FGuidTesters(std::make_unique<TPatterns>()) {}

TMapObjectsProcessor::~TMapObjectsProcessor() = default;

bool TMapObjectsProcessor::IsGuidValid(std::string_view aValue) const
{
    // A plain GUID is 32 digits and 4 hyphens, 36 characters, and a braced one is 38, so anything
    // shorter cannot match either pattern.
    if (aValue.size() < 36)
        return false;
    return FGuidTesters->Braced.MatchesWhole(aValue) || FGuidTesters->Plain.MatchesWhole(aValue);
}

bool TMapObjectsProcessor::IsGuidValid(const TZemisVariant& aValue) const
{
    return !aValue.IsNull() && IsGuidValid(aValue.AsString());
}

TMetaSemTableFieldPtr TMapObjectsProcessor::FindFieldOrRaise(const TMetaClass& aMetaClass, const std::string& aName) const
{
    auto field = aMetaClass.FindFieldByName(aName);
    if (!field)
        throw EPlankatAddonException(Format("Для класса \"%s\" не найдено поле \"%s\"", {aMetaClass.FCaption, aName}));
    TMetaSemTable* table = field->SemTable();
    // A field whose table is missing, unlinked or linked without a host object counts as not
    // found. The caption in the message is empty when there is no table.
    if (!table || !IsAssignedWithObject(table->FZemisLink))
        throw EPlankatAddonException(Format("Для класса \"%s\" не найдена семантическая таблица \"%s\"",
                                            {aMetaClass.FCaption, table ? table->FCaption : std::string()}));
    return field;
}

const std::string& TMapObjectsProcessor::HostTableName(const TMetaSemTableField& aField) const
{
    TMetaSemTable* table = aField.SemTable();
    const ZPtr<IZemisUnknown>& object = table ? table->FZemisLink->FObject : nullptr;
    if (!object)
        throw EPlankatAddonException(Format("Не найдена семантическая таблица \"%s\"", {table ? table->FCaption : std::string()}));
    // The name is asked of the host once per bound table object.
    auto& cached = FTableNames[table];
    if (cached.first != object) {
        auto host = std::dynamic_pointer_cast<IZemisSemTable>(object);
        if (!host)
            throw EPlankatAddonException(Format("Не найдена семантическая таблица \"%s\"", {table->FCaption}));
        cached = {object, host->Name()};
    }
    return cached.second;
}

TZemisVariant TMapObjectsProcessor::ReadFieldValue(const TMetaSemTableField& aField, IZemisMapObject& aMapObject) const
{
    // An unbound table raises inside HostTableName before the host is asked for any value.
    return aMapObject.SemData()->GetValue(HostTableName(aField), aField.FName, 0);
}

void TMapObjectsProcessor::WriteFieldValue(const TMetaSemTableField& aField, IZemisMapObject& aMapObject,
                                           const TZemisVariant& aValue) const
{
    aMapObject.SemData()->SetValue(HostTableName(aField), aField.FName, aValue, 0);
}

bool TMapObjectsProcessor::IsClassCode(const TMetaClass& aMetaClass, const TZemisVariant& aValue)
{
    return !aValue.IsNull() && SameTextLatin(aValue.AsString(), aMetaClass.FCode);
}

void TMapObjectsProcessor::CheckZemisActive(const ZPtr<IZemisApplication>& anApp) const
{
    if (!anApp)
        RaiseZemisNotLinked("TMapObjectsProcessor");
}

} // namespace Plankat
