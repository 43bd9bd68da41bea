#pragma once
// What the GML benchmarks share: the clock, the peak memory, and a fresh database built with the
// shipped classifier.
#include "plankat/classifier/MetaObjectStorage.h"
#include "plankat/frame/ZemisAPIHelper.h"
#include "plankat/hostbuild/ClassifierBuilder.h"
#include "zemis/app/ZemisHost.h"

#include <sys/resource.h>

#include <chrono>
#include <memory>
#include <string>

namespace GmlBench {

inline double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Processor time (user and system) of this process, or of its finished children: unlike the clock,
// it holds still when other work shares the machine.
inline double CpuSeconds(int aWho = RUSAGE_SELF)
{
    rusage usage{};
    getrusage(aWho, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

inline long PeakKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A new database file with the classifier built into it; the host link is dropped last.
class TBuiltDatabase {
public:
    explicit TBuiltDatabase(const std::string& aPath)
        : FHost(Zemis::TZemisHost::Create(aPath))
    {
        FHelper.LinkWithZemis(FHost->Application());
        FStorage = std::make_unique<Plankat::TMetaObjectStorage>(&FHelper);
        FStorage->LoadFromResource("DEFAULT_CLASSIFIER");
        Plankat::TZemisClassifierBuilder(&FHelper).Build(*FStorage->FClassifier, *FStorage->FClassifierMap);
    }
    ~TBuiltDatabase()
    {
        FStorage.reset();
        FHelper.LinkWithZemis(nullptr);
        FHost.reset();
    }
    Plankat::TZemisAPIHelper& Helper() { return FHelper; }
    const Plankat::TMetaClasses& Classes() const { return FStorage->FClassifier->FClassses; }

private:
    std::shared_ptr<Zemis::TZemisHost> FHost;
    Plankat::TZemisAPIHelper FHelper;
    std::unique_ptr<Plankat::TMetaObjectStorage> FStorage;
};

} // namespace GmlBench
