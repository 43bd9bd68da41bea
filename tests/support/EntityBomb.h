#pragma once
// About a kilobyte of XML whose one attribute would expand to 400 MB through nested internal
// entities: 4 000 references to a 100 KB entity.
#include <string>

namespace TestXml {

inline std::string EntityBomb(const std::string& aRoot)
{
    auto repeat = [](const std::string& aText, int aCount) {
        std::string r;
        for (int i = 0; i < aCount; ++i)
            r += aText;
        return r;
    };
    std::string text = "<?xml version=\"1.0\"?><!DOCTYPE " + aRoot + " [<!ENTITY e0 \"xxxxxxxxxx\">";
    for (int i = 1; i <= 4; ++i)
        text += "<!ENTITY e" + std::to_string(i) + " \"" + repeat("&e" + std::to_string(i - 1) + ";", 10) + "\">";
    text += "<!ENTITY e5 \"" + repeat("&e4;", 40) + "\">]>";
    return text + "<" + aRoot + " a=\"" + repeat("&e5;", 100) + "\"/>";
}

} // namespace TestXml
