// SPDX-License-Identifier: GPL-3.0-or-later
#include "json.h"

#include "platform/runtime/text.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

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

// Two bytes together, when what they become takes at most seven bytes;
// size 0 when it takes more (the bytes then go one by one).
struct Pair {
    char bytes[7];
    unsigned char size;
};

struct Table {
    std::array<Sequence, 256> of{};
    std::size_t longest = 0; // the most bytes one byte becomes
    std::vector<Pair> pairs; // indexed by first byte + 256 * second byte
};

// Each byte of Windows-1251 as UTF-8, or as a JSON escape.
Table makeTable(bool json) {
    Table t;
    for (int b = 0; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        std::string text = vcl::FromAnsi(std::string_view(&byte, 1)).toUtf8().toStdString();
        if (json && (b < 0x20 || b == '"' || b == '\\')) {
            text = JsonString(std::string_view(&byte, 1));
            text = text.substr(1, text.size() - 2);
        }
        Sequence& s = t.of[static_cast<std::size_t>(b)];
        s.size = std::min<std::size_t>(text.size(), sizeof s.bytes);
        std::memcpy(s.bytes, text.data(), s.size);
        t.longest = std::max(t.longest, s.size);
    }
    t.pairs.resize(std::size_t{256} * 256);
    for (std::size_t second = 0; second < 256; ++second)
        for (std::size_t first = 0; first < 256; ++first) {
            const Sequence& a = t.of[first];
            const Sequence& b = t.of[second];
            Pair& pair = t.pairs[first + 256 * second];
            if (a.size + b.size > sizeof pair.bytes) continue;
            std::memcpy(pair.bytes, a.bytes, a.size);
            std::memcpy(pair.bytes + a.size, b.bytes, b.size);
            pair.size = static_cast<unsigned char>(a.size + b.size);
        }
    return t;
}

// Room for the conversion of n bytes: every byte may write a whole Sequence.
std::size_t room(std::size_t n, const Table& table) {
    return n * table.longest + sizeof(Sequence::bytes) + 2;
}

// Converts ansi into w, which has room(ansi.size()) bytes; returns the end.
// Two bytes at a time: one look-up and one move of eight bytes, no bound
// check.
char* convertInto(char* w, std::string_view ansi, const Table& table, bool quotes) {
    const auto* p = reinterpret_cast<const unsigned char*>(ansi.data());
    const auto* const end = p + ansi.size();
    // Held here, not read through table: a store of a char may change any
    // memory, and the compiler would read them again after every one.
    const Sequence* const single = table.of.data();
    const Pair* const pairs = table.pairs.data();
    const auto one = [single, &w](unsigned char c) {
        const Sequence& s = single[c];
        std::memcpy(w, s.bytes, sizeof s.bytes);
        w += s.size;
    };
    const auto two = [pairs, &w, &one](const unsigned char* at) {
        const Pair& pair = pairs[at[0] + 256u * at[1]];
        if (pair.size == 0) {
            one(at[0]);
            one(at[1]);
            return;
        }
        static_assert(sizeof(Pair) == 8);
        std::memcpy(w, &pair, sizeof pair);
        w += pair.size;
    };
    if (quotes) *w++ = '"';
    for (; end - p >= 4; p += 4) {
        two(p);
        two(p + 2);
    }
    for (; p < end; ++p)
        one(*p);
    if (quotes) *w++ = '"';
    return w;
}

std::string convert(std::string_view ansi, const Table& table, bool quotes) {
    std::string out(room(ansi.size(), table), '\0');
    char* const w = convertInto(out.data(), ansi, table, quotes);
    out.resize(static_cast<std::size_t>(w - out.data()));
    return out;
}

const Table& utf8Table() {
    static const auto table = makeTable(false);
    return table;
}

const Table& jsonTable() {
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
    // A text goes out converted whole with one write, in pieces of at most
    // Piece bytes of the bank so that the buffer stays small.
    constexpr std::size_t Piece = 1 << 20;
    const Table& table = json ? jsonTable() : utf8Table();
    static std::vector<char> buffer;
    const std::size_t need = room(std::min(ansi.size(), Piece), table);
    if (buffer.size() < need) buffer.resize(need);
    std::size_t at = 0;
    do {
        const std::size_t n = std::min(ansi.size() - at, Piece);
        char* w = buffer.data();
        if (json && at == 0) *w++ = '"';
        w = convertInto(w, ansi.substr(at, n), table, false);
        at += n;
        if (json && at == ansi.size()) *w++ = '"';
        std::fwrite(buffer.data(), 1, static_cast<std::size_t>(w - buffer.data()), to);
    } while (at < ansi.size());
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
