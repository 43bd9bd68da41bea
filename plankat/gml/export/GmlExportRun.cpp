/*
 * Runs the GML export. SelectAll or SelectLayer fills the FSelected set; Run then walks the
 * sections and their layers, and ExportLayer queries the host for objects in the selected styles
 * and streams them through a TWriter into one file per layer and geometry filter. Run puts the
 * execution, transformation, folder and target name into fields that ExportLayer reads, so
 * ExportLayer works only inside Run. Every Run resets the counters and the file list, and a stop
 * or a failure is caught in Run and recorded in FStopped or FFailed instead of being raised.
 */
#include "plankat/gml/export/GmlExportRun.h"

#include "plankat/classifier/MetaClasses.h"
#include "plankat/classifier/ZemisLink.h"
#include "plankat/gml/export/GmlWriter.h"
#include "plankat/frame/ZemisAPIHelper.h"
#include "plankat/host/ZemisMetadataAPI.h"
#include "plankat/processing/TaskExecution.h"
#include "plankat/support/Exceptions.h"
#include "plankat/support/Text.h"

#include <optional>

namespace Plankat {

namespace {

bool IsLinked(const TMetaClass& aClass, TZemisObjectType aType)
{
    // The host link is dereferenced without a check, so every class passed here must have one.
    return aClass.FZemisLink->FObjectType == aType && !aClass.FZemisLink->FId.empty();
}

} // namespace

TGmlExportRun::TGmlExportRun(const TZemisAPIHelper* aHelper, const TMetaClasses& aClasses)
    : FHelper(aHelper), FClasses(aClasses)
{
}

void TGmlExportRun::SelectAll()
{
    // Inserts every class ForEachClass visits; repeated calls add nothing, since the set ignores
    // duplicates.
    FClasses.ForEachClass([this](const TMetaClassPtr& aClass) { FSelected.insert(aClass.get()); });
}

void TGmlExportRun::SelectLayer(const TMetaClass& aLayer)
{
    // Walks up through Base so the layer's section is ticked as well; without it, Run would skip
    // the section and never reach the layer.
    for (const TMetaClass* c = &aLayer; c; c = c->Base())
        FSelected.insert(c);
    // The lambda is held in a std::function so it can call itself and tick descendants at every
    // depth.
    std::function<void(const TMetaClass&)> down = [&](const TMetaClass& aClass) {
        for (const auto& sub : aClass.FSubClasses) {
            FSelected.insert(sub.get());
            down(*sub);
        }
    };
    down(aLayer);
}

const TMetaClass* TGmlExportRun::FindLayer(const std::string& aName) const
{
    // Only nodes directly under a section are searched; captions compare with AnsiSameText, names
    // with SameTextLatin, and the first match in section order wins.
    for (const auto& section : FClasses.FClassses)
        for (const auto& layer : section->FSubClasses)
            if (AnsiSameText(layer->FCaption, aName) || SameTextLatin(layer->FName, aName))
                return layer.get();
    return nullptr;
}

std::string TGmlExportRun::FileName(const std::string& aFolder, const std::string& aLayerName, const std::string& aSuffix)
{
    std::string name;
    // Drops characters not allowed in file names: "a/b:c" becomes "abc".
    for (char c : aLayerName)
        if (std::string_view("<>*/?:\"'").find(c) == std::string_view::npos)
            name += c;
    std::string folder = aFolder;
    // Trailing slashes are trimmed, but a lone "/" is kept: "out//" gives "out/Roads.gml", "/"
    // gives "/Roads.gml" and "" gives "Roads.gml".
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return (folder.empty() || folder == "/" ? folder : folder + "/") + Format("%s%s.gml", {name, aSuffix});
}

void TGmlExportRun::Run(const std::string& aFolder, const TImpExpTransformation& aTransformation,
                        const std::string& aTargetCsName, TTaskExecution& anExecution)
{
    FExecution = &anExecution;
    FTransformation = &aTransformation;
    FFolder = aFolder;
    FTargetCsName = aTargetCsName;
    FExportedObjects = FWrittenObjects = FRejectedObjects = FFailedObjects = 0;
    FFiles.clear();
    FStopped = FFailed = false;
    // Stops arrive as EExecutionTerminated from the progress calls between objects.
    struct TStopsRaise {
        TTaskExecution& Execution;
        // Saved is declared after Execution, so it is read through the reference that is already
        // bound, and the destructor restores it on every way out of Run.
        TTaskExecutionOptions Saved = Execution.FOptions;
        explicit TStopsRaise(TTaskExecution& anExecution) : Execution(anExecution)
        {
            Execution.FOptions |= teoGenerateExceptionOnTerminate;
        }
        ~TStopsRaise() { Execution.FOptions = Saved; }
    } stopsRaise(anExecution);
    anExecution.LogInformation("Путь к экспортируемым файлам: \"%s\"", {aFolder});
    try {
        // One progress step per section, whether or not the section was exported.
        TTaskOperation operation(anExecution, "Экспорт", int(FClasses.FClassses.Count()));
        for (const auto& section : FClasses.FClassses) {
            // A section is entered only if it is ticked and linked as a map, and each of its
            // layers only if it is ticked and linked as a layer.
            if (FSelected.count(section.get()) && IsLinked(*section, zotMap))
                for (const auto& layer : section->FSubClasses) {
                    if (!FSelected.count(layer.get()) || !IsLinked(*layer, zotLayer))
                        continue;
                    // A layer with several geometry kinds gets three filtered passes, each of
                    // which writes its own suffixed file, or no file when no style matches.
                    if (layer->SupportMultiTypeGeometry()) {
                        ExportLayer(*layer, gtPoint, "_Point");
                        ExportLayer(*layer, gtLine, "_Line");
                        ExportLayer(*layer, gtArea, "_Area");
                    } else
                        ExportLayer(*layer, gtNone, "");
                }
            anExecution.OperationIterate();
        }
    } catch (const EAbort& e) {
        FStopped = true;
        anExecution.LogWarning(e);
    } catch (const std::exception& e) {
        FFailed = true;
        anExecution.LogError("Ошибка при выполнении экспорта: %s", {std::string(e.what())});
    }
    // The total is logged whatever the outcome, including after a stop or a failure.
    anExecution.LogInformation("Всего экспортировано объектов: %d", {FExportedObjects});
    if (!FStopped && !FFailed)
        anExecution.LogInformation("Экспорт успешно завершен.");
    FExecution = nullptr;
}

std::vector<std::string> TGmlExportRun::StyleIds(const TMetaClass& aLayer, TClassifierGeometryType aFilter) const
{
    std::vector<std::string> ids;
    for (const auto& metaClass : aLayer.FSubClasses) {
        if (!FSelected.count(metaClass.get()))
            continue;
        for (const auto& styleClass : metaClass->FStyleClasses) {
            auto link = std::dynamic_pointer_cast<TZemisStyleLink>(styleClass->FZemisLink);
            // With gtNone every linked style counts; otherwise only the styles of the filter's
            // geometry type. Ids are not deduplicated.
            if (link && !link->FId.empty() && (aFilter == gtNone || link->FGeometryType == aFilter))
                ids.push_back(link->FId);
        }
    }
    return ids;
}

// One pass over the host's query, which gives each object once and holds the objects of its current
// block (fetching them costs no database read): the file is made at the first object, every object
// adds its bounds, and the bounds go into the file's head when it is ended. Nothing grows with the
// number of objects.
void TGmlExportRun::ExportLayer(const TMetaClass& aLayer, TClassifierGeometryType aFilter, const std::string& aSuffix)
{
    TTaskExecution& execution = *FExecution;
    auto styles = StyleIds(aLayer, aFilter);
    // Without styles or objects, no file is created and nothing is counted.
    if (styles.empty())
        return;
    auto db = FHelper->ActiveDb();
    auto objects = db->MapObjects();
    auto query = objects->QueryByStyle(styles, 0);
    if (query->Eof())
        return;

    TTaskOperation operation(execution, Format("Экспорт слоя %s", {aLayer.FCaption}), 0);
    auto layer = db->LayerFromID(aLayer.FZemisLink->FId);
    // The file is named after the host layer's name, not the classifier caption.
    std::string path = FileName(FFolder, layer->Name(), aSuffix);
    TDRect bounds;
    int count = 0;
    // When the run ends early, the total still counts every object of the layer.
    auto countRest = [&] {
        try {
            for (; !query->Eof(); query->MoveNext())
                ++count;
        } catch (const std::exception&) {
        }
        FExportedObjects += count;
    };
    TWriter writer(layer, FTargetCsName, path, bounds, *FTransformation);
    // If the head cannot be written, the remaining objects are still counted before rethrowing,
    // and no path goes into FFiles.
    try {
        writer.WriteBegin();
    } catch (...) {
        countRest();
        throw;
    }
    size_t reported = 0;
    // reported holds how many writer errors were already logged, so each one is logged only once.
    auto reportRejected = [&] {
        for (; reported < writer.Errors().size(); ++reported)
            execution.LogError(writer.Errors()[reported]);
    };
    // Puts the bounds gathered so far into the file's head, ends the file and records its path.
    auto end = [&] {
        writer.SetLayerBounds(bounds);
        writer.WriteEnd();
        FFiles.push_back(path);
    };
    try {
        for (; !query->Eof(); query->MoveNext()) {
            ++count;
            std::string id = query->ObjectID();
            // An error on one object other than a stop is logged and counted in FFailedObjects,
            // and the loop goes on; EAbort is rethrown to end the run.
            try {
                auto object = objects->GetObject(id);
                bounds.Unite(TDRect::FromCoords(object->X1(), object->Y1(), object->X2(), object->Y2()));
                if (writer.WriteObject(*object))
                    ++FWrittenObjects;
                else
                    ++FRejectedObjects;
            } catch (const EAbort&) {
                throw;
            } catch (const std::exception& e) {
                ++FFailedObjects;
                // Skipped, but not silently: the user learns which objects the file lacks and why.
                execution.LogError("Объект %s не экспортирован: %s", {id, std::string(e.what())});
            }
            reportRejected();
            execution.OperationIterate();
        }
    } catch (...) {
        // A stop or a failure of the file: what was written stays a complete file.
        reportRejected();
        // An error from end is ignored, so the exception rethrown below is the original one.
        try {
            end();
        } catch (const std::exception&) {
        }
        try {
            query->MoveNext(); // past the object in hand, which is counted
        } catch (const std::exception&) {
        }
        // countRest adds count on this path and the line after the loop adds it on the normal
        // path, so each layer's count is added exactly once.
        countRest();
        throw;
    }
    FExportedObjects += count;
    end();
    // Logged only for a layer that finished without an exception.
    execution.LogInformation("Экспортирован слой: %s", {aLayer.FCaption});
    execution.LogInformation("Экспортировано объектов в слое: %d", {count});
}

} // namespace Plankat
