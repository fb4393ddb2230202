// SPDX-License-Identifier: GPL-3.0-or-later
// A file name as one word of an sh command line.

#include "formats.h"

#include <QRegularExpression>

namespace kit {

QString ShellWord(const QString& file) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9._/+,-]+$"));
    QString word = file.startsWith('-') ? QStringLiteral("./") + file : file;
    if (!plain.match(word).hasMatch())
        word = '\'' + word.replace('\'', QStringLiteral("'\\''")) + '\'';
    return word;
}

} // namespace kit
