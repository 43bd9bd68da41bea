#pragma once
// About 112 KB of XML (a few hundred bytes zipped) whose one attribute reads as 400 MB: 4 000
// references to a single 100 KB internal entity. The parser keeps the references; whoever reads the
// attribute pays for the expansion.
#include <sys/resource.h>

#include <string>

namespace TestXml {

// <aRoot><aTag="&e;&e;…"/></aRoot>, where aTag is an element name with any attributes before the
// expanding one: "key name", "Раздел guid=\"a\" caption".
inline std::string EntityBomb(const std::string& aRoot, const std::string& aTag)
{
    std::string refs;
    for (int i = 0; i < 4000; ++i)
        refs += "&e;";
    return "<?xml version=\"1.0\"?><!DOCTYPE " + aRoot + " [<!ENTITY e \"" + std::string(100000, 'x') + "\">]><" +
           aRoot + "><" + aTag + "=\"" + refs + "\"/></" + aRoot + ">";
}

// The process's peak resident memory so far, in KB: what a refused bomb must not have raised.
inline long PeakMemoryKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace TestXml
