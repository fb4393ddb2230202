// SPDX-License-Identifier: GPL-3.0-or-later
#include "quiet.h"

#include <QString>
#include <QtGlobal>
#include <cstdio>

namespace kit {

namespace {

// Drops Qt's messages except a fatal one, whose text goes to stderr in the local encoding;
// SilenceQt installs this for the whole process.
void dropRemarks(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtFatalMsg) return;
    std::fputs(message.toLocal8Bit().constData(), stderr);
    std::fputc('\n', stderr);
}

} // namespace

void SilenceQt() {
    qInstallMessageHandler(dropRemarks);
}

} // namespace kit
