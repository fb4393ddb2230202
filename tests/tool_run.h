// SPDX-License-Identifier: GPL-3.0-or-later
// Runs one of the project's command-line tools as a teacher would, in a
// folder of the test's, and keeps what it wrote and how it ended.
#pragma once

#include <QProcess>
#include <QStringList>
#include <string>
#include <vector>

struct ToolRun {
    int status = -1; // the exit status; -1 when the tool did not end normally
    std::string out, err;
};

inline ToolRun RunTool(const char* tool, const std::string& folder,
                       const std::vector<std::string>& args) {
    QStringList arguments;
    for (const std::string& a : args)
        arguments << QString::fromStdString(a);
    QProcess process;
    process.setWorkingDirectory(QString::fromStdString(folder));
    process.start(QString::fromUtf8(tool), arguments);
    ToolRun run;
    if (!process.waitForFinished(120'000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return run;
}
