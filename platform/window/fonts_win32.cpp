// SPDX-License-Identifier: GPL-3.0-or-later
// Faces on Windows: the system's Fonts folder, and the outline successors of
// the old bitmap faces.
#include "platform/window/fonts.h"

#include <QByteArray>
#include <QtGlobal>

#include <shlobj.h>
#include <windows.h>

namespace vcl {

QString SystemFace(const QString& family) {
    if (family.compare(QLatin1String("MS Sans Serif"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Microsoft Sans Serif");
    return family;
}

void UseSystemFonts() {
    if (!qEnvironmentVariableIsEmpty("QT_QPA_FONTDIR")) return;
    wchar_t* folder = nullptr;
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_Fonts, 0, nullptr, &folder)))
        qputenv("QT_QPA_FONTDIR", QString::fromWCharArray(folder).toUtf8());
    ::CoTaskMemFree(folder);
}

} // namespace vcl
