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

std::string AnsiToUtf8(std::string_view ansi) {
    struct Sequence {
        char bytes[4];
        std::size_t size;
    };
    static const auto table = [] {
        std::array<Sequence, 256> t{};
        for (int b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            const QByteArray utf8 = vcl::FromAnsi(std::string_view(&byte, 1)).toUtf8();
            Sequence& s = t[static_cast<std::size_t>(b)];
            s.size = std::min<std::size_t>(static_cast<std::size_t>(utf8.size()), 4);
            std::memcpy(s.bytes, utf8.constData(), s.size);
        }
        return t;
    }();
    std::string out(ansi.size() * 3, '\0');
    char* w = out.data();
    for (const char c : ansi) {
        if (static_cast<unsigned char>(c) < 0x80) {
            *w++ = c;
        } else {
            const Sequence& s = table[static_cast<unsigned char>(c)];
            std::memcpy(w, s.bytes, 4);
            w += s.size;
        }
    }
    out.resize(static_cast<std::size_t>(w - out.data()));
    return out;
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
