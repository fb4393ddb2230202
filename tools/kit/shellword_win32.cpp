// SPDX-License-Identifier: GPL-3.0-or-later
// A file name as one word of a cmd.exe command line. Windows names hold no
// double quote, and inside double quotes cmd.exe takes spaces, & | < > ( ) ^
// and ; as they are; a lone % stays too (only %NAME% of a variable that is
// set would be replaced).

#include "formats.h"

#include <QRegularExpression>

namespace kit {

QString ShellWord(const QString& file) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9._\\\\/:+,-]+$"));
    QString word = file.startsWith('-') ? QStringLiteral(".\\") + file : file;
    if (!plain.match(word).hasMatch()) word = '"' + word + '"';
    return word;
}

} // namespace kit
