// SPDX-License-Identifier: GPL-3.0-or-later
// The exit password setting: its format and checks, the same on every
// system; where it lives and how it is written are in secret_posix.cpp and
// secret_win32.cpp.
#include "platform/runtime/secret.h"

#include "platform/runtime/errors.h"
#include "platform/runtime/files.h"
#include "platform/runtime/text.h"

#include <QByteArray>
#include <QFile>
#include <QSaveFile>

#include <sodium.h>

#include "platform/runtime/secret_system.h"

#include <cerrno>
#include <string_view>

namespace vcl {

namespace {

// Argon2id hash string of the shipped password.
constexpr const char* kDefaultHash = "$argon2id$v=19$m=65536,t=2,p=1$kbK+8WbQhM0N96b3CiOl/A$"
                                     "Vv6E0jIhKJpf+ParJXD481WhSETAbWDNn34hpBLhzgE";

// A settings file holds one hash string of about a hundred bytes; anything
// much larger is not one.
constexpr std::size_t kMaxFileSize = 1024;

// The file's bytes, or the errno of what failed. Reads at most limit + 1
// bytes so that an oversized file is recognised without reading it all.
struct ReadResult {
    std::string bytes;
    int err = 0;
    bool regular = true;
};

ReadResult ReadSmallFile(const std::string& path, std::size_t limit) {
    ReadResult result;
    ReadFile file = OpenForReading(path);
    result.regular = file.IsRegular();
    result.err = file.Error();
    if (file.IsOpen()) result.err = file.ReadAll(result.bytes, limit);
    return result;
}

// The limits of the hash parameters the program accepts. Below libsodium's
// interactive limits the hash is too weak; above the upper ones a single check
// would stall the window: m = 256 MiB with t = 10 takes about two seconds.
constexpr unsigned long long kMinMemoryKib = crypto_pwhash_MEMLIMIT_INTERACTIVE / 1024;
constexpr unsigned long long kMaxMemoryKib = 256ULL * 1024;
constexpr unsigned long long kMinPasses = 1;
constexpr unsigned long long kMaxPasses = 10;
// Memory times passes: the work of one check, kept at about half a second
// here (256 MiB with t = 2, or 64 MiB with t = 10).
constexpr unsigned long long kMaxWorkKib = 640ULL * 1024;

constexpr std::size_t kSaltBytes = crypto_pwhash_SALTBYTES;
constexpr std::size_t kHashBytes = 32; // what crypto_pwhash_str writes

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Takes a decimal number without leading zeros from the front of text.
bool TakeNumber(std::string_view& text, unsigned long long& value) {
    std::size_t n = 0;
    value = 0;
    while (n < text.size() && text[n] >= '0' && text[n] <= '9' && n < 12)
        value = value * 10 + static_cast<unsigned>(text[n++] - '0');
    if (n == 0 || (n > 1 && text[0] == '0') ||
        (n < text.size() && text[n] >= '0' && text[n] <= '9'))
        return false;
    text.remove_prefix(n);
    return true;
}

bool TakePrefix(std::string_view& text, std::string_view prefix) {
    if (!text.starts_with(prefix)) return false;
    text.remove_prefix(prefix.size());
    return true;
}

// Whether text is exactly the base64 form (no padding) of size bytes.
bool IsBase64Of(std::string_view text, std::size_t size) {
    if (text.size() !=
        sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL_NO_PADDING) - 1)
        return false;
    unsigned char bytes[64];
    std::size_t decoded = 0;
    return sodium_base642bin(bytes, sizeof bytes, text.data(), text.size(), nullptr, &decoded,
                             nullptr, sodium_base64_VARIANT_ORIGINAL_NO_PADDING) == 0 &&
           decoded == size;
}

} // namespace

void EnsureSodium() {
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw Exception(Ansi("Не удалось запустить библиотеку libsodium, без неё пароль выхода "
                             "проверить нельзя"));
}

// A file name as the program's texts show it, in Windows-1251.
std::string PathText(const std::string& path) {
    return ToAnsi(QFile::decodeName(QByteArray::fromStdString(path)));
}

// The same, quoted.
std::string Quoted(const std::string& path) {
    return Ansi("«") + PathText(path) + Ansi("»");
}

std::string ErrnoReason(int err) {
    switch (err) {
    case EACCES:
    case EPERM:
        return Ansi("нет прав доступа");
    case EISDIR:
        return Ansi("это папка, а не файл");
    case ENOTDIR:
        return Ansi("часть пути не является папкой");
    case ENOENT:
        return Ansi("папка не существует");
    case ELOOP:
        return Ansi("слишком много символических ссылок");
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return Ansi("на диске нет места");
    case EROFS:
        return Ansi("диск доступен только для чтения");
    default:
        return Ansi("ошибка ввода-вывода, код ") + std::to_string(err);
    }
}

std::string HashStringFault(std::string_view text) {
    std::string damaged = Ansi("хеш пароля Argon2id обрезан или искажён");
    if (!TakePrefix(text, "$argon2id$"))
        return Ansi("строка в нём не является хешем пароля Argon2id");
    unsigned long long version = 0, memory = 0, passes = 0, lanes = 0;
    if (!TakePrefix(text, "v=") || !TakeNumber(text, version) || !TakePrefix(text, "$m=") ||
        !TakeNumber(text, memory) || !TakePrefix(text, ",t=") || !TakeNumber(text, passes) ||
        !TakePrefix(text, ",p=") || !TakeNumber(text, lanes) || !TakePrefix(text, "$"))
        return damaged;
    const std::size_t dollar = text.find('$');
    if (dollar == std::string_view::npos) return damaged;
    const std::string_view salt = text.substr(0, dollar);
    const std::string_view hash = text.substr(dollar + 1);
    if (!IsBase64Of(salt, kSaltBytes) || !IsBase64Of(hash, kHashBytes)) return damaged;
    if (version != 19)
        return Ansi("версия Argon2id v=") + std::to_string(version) + Ansi(", а нужна v=19");
    if (lanes != 1) return Ansi("параметр p=") + std::to_string(lanes) + Ansi(", а нужен p=1");
    if (memory < kMinMemoryKib || memory > kMaxMemoryKib)
        return Ansi("параметр m=") + std::to_string(memory) + Ansi(" вне пределов от ") +
               std::to_string(kMinMemoryKib) + Ansi(" до ") + std::to_string(kMaxMemoryKib);
    if (passes < kMinPasses || passes > kMaxPasses)
        return Ansi("параметр t=") + std::to_string(passes) + Ansi(" вне пределов от ") +
               std::to_string(kMinPasses) + Ansi(" до ") + std::to_string(kMaxPasses);
    if (memory * passes > kMaxWorkKib)
        return Ansi("при m=") + std::to_string(memory) + Ansi(" и t=") + std::to_string(passes) +
               Ansi(" проверка пароля шла бы слишком долго (m × t не больше ") +
               std::to_string(kMaxWorkKib) + ")";
    return std::string();
}

PasswordSetting PasswordSetting::Default() {
    return PasswordSetting(kDefaultHash, std::string());
}

PasswordSetting PasswordSetting::Load(const std::string& path) {
    EnsureSodium();
    const std::string tail = Ansi(". Действует пароль выхода по умолчанию");
    const ReadResult file = ReadSmallFile(path, kMaxFileSize);
    if (NoSettingFile(path, file.err)) return Default();
    // Not the administrator's file: whatever it holds may be a pupil's.
    if (const std::string distrust = SettingDistrust(path); file.err == 0 && !distrust.empty())
        return PasswordSetting(kDefaultHash, Ansi("Файл пароля выхода ") + Quoted(path) +
                                                 Ansi(" не принят: ") + distrust + tail);
    if (file.err != 0) {
        const std::string reason = (file.err == EACCES || file.err == EPERM)
                                       ? Ansi("нет прав на чтение")
                                       : ErrnoReason(file.err);
        return PasswordSetting(kDefaultHash, Ansi("Не удалось прочитать файл пароля выхода ") +
                                                 Quoted(path) + ": " + reason + tail);
    }

    std::string_view line = file.bytes;
    std::string fault;
    if (!file.regular) {
        fault = Ansi("это не обычный файл");
    } else if (line.size() > kMaxFileSize) {
        fault = Ansi("файл слишком велик для хеша пароля");
    } else {
        // One line end, from any system, and blanks around the hash are
        // tolerated: an editor may have left them.
        if (line.ends_with("\r\n"))
            line.remove_suffix(2);
        else if (line.ends_with('\n') || line.ends_with('\r'))
            line.remove_suffix(1);
        line = TrimBlanks(line);
        if (line.empty())
            fault = Ansi("файл пуст");
        else if (line.find_first_of("\r\n") != std::string_view::npos)
            fault = Ansi("в файле должна быть одна строка, а их больше");
        else if (line.find('\0') != std::string_view::npos)
            fault = Ansi("строка в нём не является хешем пароля Argon2id");
        else
            fault = HashStringFault(line);
    }
    if (!fault.empty())
        return PasswordSetting(kDefaultHash, Ansi("Файл пароля выхода ") + Quoted(path) +
                                                 Ansi(" повреждён: ") + fault + tail);
    return PasswordSetting(std::string(line), std::string(), true);
}

bool PasswordSetting::Matches(const std::string& typed) const {
    EnsureSodium();
    return crypto_pwhash_str_verify(hash_.c_str(), typed.data(), typed.size()) == 0;
}

std::string HashPassword(const std::string& password) {
    EnsureSodium();
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(
            hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
            crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw Exception(Ansi("Не хватило памяти, чтобы вычислить хеш пароля"));
    return hash;
}

} // namespace vcl
