#include "json.h"

#include "platform/text.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace kit {

std::string JsonString(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return JsonString(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

namespace {

struct Sequence {
    char bytes[8];
    std::size_t size;
};

// Each byte of Windows-1251 as UTF-8, or as a JSON escape.
std::array<Sequence, 256> makeTable(bool json) {
    std::array<Sequence, 256> t{};
    for (int b = 0; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        std::string text = vcl::FromAnsi(std::string_view(&byte, 1)).toUtf8().toStdString();
        if (json && (b < 0x20 || b == '"' || b == '\\')) {
            text = JsonString(std::string_view(&byte, 1));
            text = text.substr(1, text.size() - 2);
        }
        Sequence& s = t[static_cast<std::size_t>(b)];
        s.size = std::min<std::size_t>(text.size(), sizeof s.bytes);
        std::memcpy(s.bytes, text.data(), s.size);
    }
    return t;
}

// Converts ansi piece by piece into a buffer and hands each full buffer on.
template <class Sink>
void convert(std::string_view ansi, const std::array<Sequence, 256>& table, bool quotes,
             Sink&& sink) {
    constexpr std::size_t Room = std::size_t{64} * 1024;
    char buffer[Room + 2 * sizeof(Sequence::bytes)];
    char* w = buffer;
    if (quotes) *w++ = '"';
    for (const char c : ansi) {
        const Sequence& s = table[static_cast<unsigned char>(c)];
        std::memcpy(w, s.bytes, sizeof s.bytes); // a fixed size: one move
        w += s.size;
        if (w >= buffer + Room) {
            sink(buffer, static_cast<std::size_t>(w - buffer));
            w = buffer;
        }
    }
    if (quotes) *w++ = '"';
    sink(buffer, static_cast<std::size_t>(w - buffer));
}

std::string convert(std::string_view ansi, const std::array<Sequence, 256>& table, bool quotes) {
    std::string out;
    out.reserve(ansi.size() * 2 + 2);
    convert(ansi, table, quotes, [&out](const char* p, std::size_t n) { out.append(p, n); });
    return out;
}

const std::array<Sequence, 256>& utf8Table() {
    static const auto table = makeTable(false);
    return table;
}

const std::array<Sequence, 256>& jsonTable() {
    static const auto table = makeTable(true);
    return table;
}

} // namespace

std::string AnsiToUtf8(std::string_view ansi) {
    return convert(ansi, utf8Table(), false);
}

std::string JsonAnsi(std::string_view ansi) {
    return convert(ansi, jsonTable(), true);
}

void PrintAnsi(std::FILE* to, std::string_view ansi, bool json) {
    convert(ansi, json ? jsonTable() : utf8Table(), json,
            [to](const char* p, std::size_t n) { std::fwrite(p, 1, n, to); });
}

std::string JsonString(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size() + 2);
    out += '"';
    for (std::size_t i = 0; i < utf8.size();) {
        // Runs that need no escape go over whole.
        std::size_t j = i;
        while (j < utf8.size() && static_cast<unsigned char>(utf8[j]) >= 0x20 && utf8[j] != '"' &&
               utf8[j] != '\\')
            ++j;
        out.append(utf8.data() + i, j - i);
        if (j == utf8.size()) break;
        const auto c = static_cast<unsigned char>(utf8[j]);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default: {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        }
        }
        i = j + 1;
    }
    out += '"';
    return out;
}

} // namespace kit
