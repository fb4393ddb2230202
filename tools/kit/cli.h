// SPDX-License-Identifier: GPL-3.0-or-later
// Command lines of the quiz program and the teacher's tools: Russian help and
// errors, the version, and UTF-8 output. Needs Qt Core only, and no
// application object.
#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <optional>
#include <string>

namespace kit {

QString u8(const char* utf8);

struct ToolInfo {
    const char* name;     // "viktoriks-check"
    const char* synopsis; // "[--json] [ПАПКА | ФАЙЛ]"; further usage lines written out whole
    const char* description;   // a few Russian lines
    const char* arguments;     // Russian lines on the positional arguments, may be empty
    const char* epilogue = ""; // lines after the options (exit codes, notes), may be empty
};

// The command line as given, decoded from the system's encoding.
QStringList Arguments(int argc, char** argv);

// Parses the command line with the tool's options plus --help and --version.
// Returns the exit status when the tool is done already (0 after --help or
// --version, 2 after a wrong command line, reported on standard error), or
// nothing when the tool goes on. maxArguments: the most positional arguments.
// An option's value name ("ФАЙЛ", "ПАПКА") also words the error when its
// value is missing.
std::optional<int> ParseCommandLine(QCommandLineParser& parser, const ToolInfo& info,
                                    const QList<QCommandLineOption>& options,
                                    const QStringList& arguments, int maxArguments);

// A wrong use found after parsing: the message on standard error, status 2.
int WrongUse(const ToolInfo& info, const QString& message);

// Writes UTF-8 text to a stream.
void Print(std::FILE* to, const QString& text);
void Print(std::FILE* to, const std::string& bytes);

// "1 вопрос", "3 вопроса", "5 вопросов" and the like: one, few, many.
QString Plural(long n, const char* one, const char* few, const char* many);

} // namespace kit
