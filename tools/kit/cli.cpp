// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli.h"

#include "platform/runtime/licence.h"

namespace kit {

// Turns a tool's static description and its option list into Russian help, error messages and exit
// codes. ParseCommandLine drives the work: it adds the help and version options, parses, and then
// either returns a status because the run is over or returns nothing, leaving the filled parser to
// the tool. Wrong use ends in WrongUse, which writes to standard error and gives 2, while help and
// version go to standard output and give 0. Input is decoded from the system's local encoding in
// Arguments, but output leaves through Print as UTF-8.
QString u8(const char* utf8) {
    return QString::fromUtf8(utf8);
}

namespace {

QString helpText(const ToolInfo& info, const QList<QCommandLineOption>& options) {
    QString out = u8("Использование: %1 %2\n\n%3\n")
                      .arg(u8(info.name), u8(info.synopsis), u8(info.description));
    // An empty string drops the section together with its blank line. The first byte is read
    // directly, so the pointer must not be null.
    if (*info.arguments) out += '\n' + u8(info.arguments) + '\n';
    out += u8("\nПараметры:\n");
    for (const QCommandLineOption& o : options) {
        QStringList names;
        for (const QString& n : o.names())
            names << (n.size() == 1 ? "-" : "--") + n;
        QString left = names.join(", ");
        if (!o.valueName().isEmpty()) left += ' ' + o.valueName();
        QString description = o.description();
        // Continued lines start under the description: 2 blanks, 26 for the padded names and 1
        // blank make 29. Names longer than 26 are not cut and push only their first line to the
        // right.
        description.replace('\n', '\n' + QString(29, ' '));
        out += "  " + left.leftJustified(26) + ' ' + description + '\n';
    }
    if (*info.epilogue) out += '\n' + u8(info.epilogue) + '\n';
    return out;
}

QString dashed(const QString& name) {
    return (name.size() == 1 ? "-" : "--") + name;
}

// What an option's value is, for the error when it is missing.
QString valueWords(const QString& valueName) {
    if (valueName == u8("ФАЙЛ")) return u8("имя файла");
    if (valueName == u8("ПАПКА")) return u8("имя папки");
    return u8("значение (%1)").arg(valueName);
}

// The option among the tool's whose value the command line leaves out.
const QCommandLineOption* withoutValue(const QList<QCommandLineOption>& options,
                                       const QStringList& arguments) {
    // Starts at 1 to pass over the program's name. Only the last argument can lack its value,
    // because the parser takes whatever follows such an option as the value, even another option.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == "--") break;
        for (const QCommandLineOption& o : options)
            if (!o.valueName().isEmpty())
                for (const QString& n : o.names())
                    if (a == dashed(n) && (i + 1 == arguments.size())) return &o;
    }
    return nullptr;
}

} // namespace

QStringList Arguments(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

std::optional<int> ParseCommandLine(QCommandLineParser& parser, const ToolInfo& info,
                                    const QList<QCommandLineOption>& options,
                                    const QStringList& arguments, int maxArguments) {
    // The copy gains help and version so that helpText lists them too; the caller's list stays as
    // it was and is enough for withoutValue, since neither addition takes a value.
    QList<QCommandLineOption> all = options;
    const QCommandLineOption help(QStringList{"h", "help"}, u8("показать эту справку"));
    const QCommandLineOption version(QStringList{"version"}, u8("показать номер версии"));
    all << help << version;
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    parser.addOptions(all);
    // parse() only records errors, where process() would print its own text and end the program.
    if (!parser.parse(arguments)) {
        QString why;
        if (!parser.unknownOptionNames().isEmpty())
            why = u8("Неизвестный параметр «%1»").arg(dashed(parser.unknownOptionNames().first()));
        else if (const QCommandLineOption* o = withoutValue(options, arguments))
            why =
                u8("После %1 нужно %2").arg(dashed(o->names().last()), valueWords(o->valueName()));
        else
            why = u8("Неверная командная строка (%1)").arg(parser.errorText());
        return WrongUse(info, why);
    }
    if (parser.isSet(help)) {
        Print(stdout, helpText(info, all));
        return 0;
    }
    if (parser.isSet(version)) {
        Print(stdout, u8("%1 %2\n").arg(u8(info.name), QStringLiteral(VIKTORIKS_VERSION)) +
                          u8(vcl::kLicenceText));
        return 0;
    }
    // Index maxArguments is the first surplus argument: with a limit of 1 and two given, at(1) is
    // the second.
    if (parser.positionalArguments().size() > maxArguments)
        return WrongUse(info,
                        u8(maxArguments == 0 ? "Неизвестный параметр «%1»" : "Лишний аргумент «%1»")
                            .arg(parser.positionalArguments().at(maxArguments)));
    return std::nullopt;
}

// The three texts are filled in by one arg() call, so a "%1" inside the message, say from a typed
// file name, is not expanded again.
int WrongUse(const ToolInfo& info, const QString& message) {
    Print(stderr, u8("%1: %2\nИспользование: %1 %3\nСправка: %1 --help\n")
                      .arg(u8(info.name), message, u8(info.synopsis)));
    return 2;
}

void Print(std::FILE* to, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), to);
}

void Print(std::FILE* to, const std::string& bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), to);
}

// The last two digits are tested first: 11 and 112 take `many`, though 21 takes `one` and 22
// `few`. A negative n leaves negative remainders and so takes `many`.
QString Plural(long n, const char* one, const char* few, const char* many) {
    const long tens = n % 100, ones = n % 10;
    const char* word = tens >= 11 && tens <= 14 ? many
                       : ones == 1              ? one
                       : ones >= 2 && ones <= 4 ? few
                                                : many;
    return QString::number(n) + ' ' + u8(word);
}

} // namespace kit
