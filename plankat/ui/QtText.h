#pragma once
// Text between the core (UTF-8 std::string) and the widgets (QString), and whether widgets may be
// made at all: a host without windows loads the module too.
#include <QString>

#include <string>

namespace Plankat {

inline QString ToQString(const std::string& aText)
{
    return QString::fromUtf8(aText.data(), qsizetype(aText.size()));
}

inline std::string ToUtf8(const QString& aText)
{
    const QByteArray bytes = aText.toUtf8();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

// True when the process runs a widget application, so windows may be created.
bool HasWidgetApplication();

} // namespace Plankat
