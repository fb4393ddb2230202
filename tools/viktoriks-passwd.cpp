// SPDX-License-Identifier: GPL-3.0-or-later
// viktoriks-passwd: sets the exit password of Viktoriks.
//
// Asks for the new password twice without echo, or reads one line from
// standard input for scripts, and writes its Argon2id hash as the settings
// file. The password is never printed. Terminal input is UTF-8; it is hashed
// as the Windows-1251 bytes that the program's exit dialog delivers.
// With --check it only tells whether the file is valid and whose password
// applies, the teacher's own or the shipped one, never the password itself.
// With --print-hash it writes no file and prints the line it would write, for
// an administrator's rollout script; --hash takes such a line from standard
// input and writes it, after the same check the program makes at start-up.
//
// Exit status: 0 done (--check: the teacher's own password applies),
// 1 failed (--check: the shipped password applies), 2 wrong command line.

#include "kit/cli.h"
#include "platform/runtime/console.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/secret.h"
#include "platform/runtime/text.h"

#include <QCommandLineParser>
#include <QFile>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr int kFailed = 1;

class Failure {
public:
    explicit Failure(std::string utf8) : text(std::move(utf8)) {}
    std::string text;
};

void Print(std::FILE* stream, std::string_view utf8) {
    std::fwrite(utf8.data(), 1, utf8.size(), stream);
    std::fflush(stream);
}

const kit::ToolInfo Info = {
    "viktoriks-passwd",
    "[--file ФАЙЛ] [--stdin]\n"
    "               viktoriks-passwd --print-hash [--stdin]\n"
    "               viktoriks-passwd --hash [--file ФАЙЛ] < СТРОКА-ХЕША\n"
    "               viktoriks-passwd --check [--file ФАЙЛ]",
    "Задаёт пароль выхода Викторикса. Пароль спрашивается дважды и не отображается\n"
    "на экране; в файл записывается только его хеш (Argon2id), сам пароль нигде\n"
    "не хранится. Новый пароль действует со следующего запуска программы.",
    "",
    "Код завершения: 0 — пароль сохранён (с --check: действует собственный\n"
    "пароль учителя), 1 — ошибка (с --check: действует пароль по умолчанию),\n"
    "2 — неверная командная строка.\n"
    "Сменить пароль может только администратор (обычно через sudo)."};

// The password as typed (UTF-8) in Windows-1251, refusing what cannot be
// typed into the program's exit dialog.
std::string ToWindows1251(const std::string& utf8) {
    if (utf8.empty()) throw Failure("Пустой пароль не годится: введите хотя бы один символ");
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    const QString text = decoder(QByteArrayView(utf8.data(), static_cast<qsizetype>(utf8.size())));
    if (decoder.hasError())
        throw Failure(
            "Пароль не является текстом в кодировке UTF-8; проверьте настройки терминала");
    for (const QChar c : text) {
        if (c.unicode() < 32 || c.unicode() == 127)
            throw Failure("В пароле есть управляющие символы (например, табуляция): "
                          "их нельзя ввести в окне программы");
    }
    vcl::AnsiString ansi = vcl::ToAnsi(text);
    if (vcl::FromAnsi(ansi) != text)
        throw Failure("В пароле есть символы, которых нет в кодировке Windows-1251: "
                      "их нельзя ввести в окне программы");
    return ansi;
}

std::string AskOnTerminal() {
    vcl::EchoOff echoOff;
    Print(stderr, "Новый пароль выхода: ");
    const std::optional<std::string> first = vcl::ReadInputLine();
    if (!first) throw Failure("\nВвод прерван, пароль не изменён");
    std::string ansi = ToWindows1251(*first);
    Print(stderr, "Повторите пароль: ");
    const std::optional<std::string> second = vcl::ReadInputLine();
    if (!second) throw Failure("\nВвод прерван, пароль не изменён");
    if (*second != *first) throw Failure("Пароли не совпадают, пароль не изменён");
    return ansi;
}

// --check: what the program would find at start-up.
int Check(const std::string& file) {
    const vcl::PasswordSetting setting = vcl::PasswordSetting::Load(file);
    if (!setting.Problem().empty()) {
        Print(stdout, vcl::FromAnsi(setting.Problem()).toStdString() + ".\n");
        return kFailed;
    }
    if (!setting.Own()) {
        Print(stdout,
              "Файла пароля выхода " + file + " нет. Действует пароль выхода по умолчанию.\n");
        return kFailed;
    }
    Print(stdout, "Файл пароля выхода " + file +
                      " исправен. Действует собственный пароль выхода учителя.\n");
    return 0;
}

// After writing the password: saved where others could have written it, the
// file is not taken, and the tool says so. A ready hash is written as it
// comes; --check tells whether the program takes the file.
int Saved(const std::string& file, const std::string& what) {
    if (const std::string problem = vcl::PasswordSetting::Load(file).Problem(); !problem.empty()) {
        Print(stderr, what + " сохранён в файле " + file + ", но программа его не примет. " +
                          vcl::FromAnsi(problem).toStdString() + ".\n");
        return kFailed;
    }
    Print(stdout,
          what + " сохранён в файле " + file + ". Он действует со следующего запуска программы.\n");
    return 0;
}

// --hash: a ready line, taken only when the program would take it.
int WriteHash(const std::string& file, std::string line) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!line.empty() && blank(line.back()))
        line.pop_back();
    std::size_t start = 0;
    while (start < line.size() && blank(line[start]))
        ++start;
    line.erase(0, start);
    const std::string fault = vcl::HashStringFault(line);
    if (!fault.empty())
        throw Failure("Строка со стандартного ввода не подходит как хеш пароля выхода: " +
                      vcl::FromAnsi(fault).toStdString() + "; файл " + file + " не изменён");
    vcl::WriteSetting(file, line);
    Print(stdout, "Хеш пароля выхода сохранён в файле " + file +
                      ". Он действует со следующего запуска программы.\n");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    using kit::u8;
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption fileOption("file",
                                        u8("файл пароля выхода (по умолчанию %1)")
                                            .arg(QString::fromStdString(vcl::ExitPasswordFile())),
                                        u8("ФАЙЛ"));
    const QCommandLineOption stdinOption("stdin",
                                         u8("прочитать пароль одной строкой со стандартного ввода\n"
                                            "(так же, когда стандартный ввод не терминал)"));
    const QCommandLineOption checkOption(
        "check", u8("только проверить файл: исправен ли он и чей пароль действует,\n"
                    "собственный пароль учителя или пароль по умолчанию\n"
                    "(сам пароль не показывается)"));
    const QCommandLineOption printHashOption(
        "print-hash", u8("ничего не записывать, а вывести строку файла пароля (хеш) для\n"
                         "других компьютеров: sudo viktoriks-passwd --hash < ФАЙЛ"));
    const QCommandLineOption hashOption(
        "hash", u8("записать готовую строку хеша со стандартного ввода (как её\n"
                   "выводит --print-hash), проверив её так же, как программа"));
    if (auto done = kit::ParseCommandLine(
            parser, Info, {fileOption, stdinOption, checkOption, printHashOption, hashOption},
            kit::Arguments(argc, argv), 0))
        return *done;
    if (parser.values(fileOption).size() > 1)
        return kit::WrongUse(Info, u8("Параметр --file указан дважды"));
    const std::string file =
        parser.isSet(fileOption) ? parser.value(fileOption).toStdString() : vcl::ExitPasswordFile();
    if (file.empty()) return kit::WrongUse(Info, u8("Имя файла после --file не может быть пустым"));
    const bool fromStdin = parser.isSet(stdinOption);
    if (parser.isSet(checkOption) && fromStdin)
        return kit::WrongUse(
            Info, u8("--check и --stdin вместе не применяются: проверка не читает пароль"));
    if (int(parser.isSet(checkOption)) + int(parser.isSet(printHashOption)) +
            int(parser.isSet(hashOption)) >
        1)
        return kit::WrongUse(Info,
                             u8("--check, --print-hash и --hash применяются только по одному"));
    if (parser.isSet(printHashOption) && parser.isSet(fileOption))
        return kit::WrongUse(Info, u8("--print-hash не записывает файл: --file здесь не нужен"));

    if (parser.isSet(checkOption)) {
        try {
            return Check(file);
        } catch (const vcl::Exception& error) {
            Print(stderr, vcl::FromAnsi(error.Message()).toStdString() + "\n");
            return kFailed;
        }
    }

    try {
        if (parser.isSet(hashOption)) {
            vcl::CheckCanWriteSetting(file);
            return WriteHash(file, vcl::ReadInputLine().value_or(std::string()));
        }
        if (!parser.isSet(printHashOption)) vcl::CheckCanWriteSetting(file);
        std::string password;
        if (!fromStdin && vcl::InputIsTerminal()) {
            password = AskOnTerminal();
        } else {
            password = ToWindows1251(vcl::ReadInputLine().value_or(std::string()));
        }
        if (parser.isSet(printHashOption)) {
            Print(stdout, vcl::HashPassword(password) + "\n");
            return 0;
        }
        vcl::WriteSetting(file, vcl::HashPassword(password));
        return Saved(file, "Пароль выхода");
    } catch (const Failure& failure) {
        Print(stderr, failure.text + "\n");
    } catch (const vcl::Exception& error) {
        Print(stderr, vcl::FromAnsi(error.Message()).toStdString() + "\n");
    }
    return kFailed;
}
