// SPDX-License-Identifier: GPL-3.0-or-later
#include "json.h"

#include "platform/runtime/text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__x86_64__) && defined(__linux__) && defined(__GNUC__)
#include <immintrin.h>
#define VIKTORIKS_LETTERS_AT_ONCE 1
#endif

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
    // Whether the letters А .. я (0xC0 .. 0xFF) become D0 90 .. D1 8F and
    // the blanks and ASCII signs 0x20 .. 0x7F themselves, apart from those in
    // `escaped`: then runs of them go sixteen bytes at a time.
    bool lettersInOrder = false;
    std::array<char, 2> escaped{}; // 0 where none (a byte never taken whole)
};

// The bytes 0x20 .. 0x7F that stay themselves and the letters 0xC0 .. 0xFF
// become what the sixteen-at-a-time step makes of them.
bool lettersInOrder(const Table& t) {
    for (int b = 0x20; b < 0x80; ++b) {
        const Sequence& s = t.of[static_cast<std::size_t>(b)];
        const bool escaped = b == t.escaped[0] || b == t.escaped[1];
        if (!escaped && (s.size != 1 || s.bytes[0] != static_cast<char>(b))) return false;
    }
    for (int b = 0xC0; b < 0x100; ++b) {
        const Sequence& s = t.of[static_cast<std::size_t>(b)];
        const int trail = b < 0xF0 ? b - 0x30 : b - 0x70;
        if (s.size != 2 || s.bytes[0] != static_cast<char>(b < 0xF0 ? 0xD0 : 0xD1) ||
            s.bytes[1] != static_cast<char>(trail))
            return false;
    }
    return true;
}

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
    if (json) t.escaped = {'"', '\\'};
    t.lettersInOrder = lettersInOrder(t);
    return t;
}

#ifdef VIKTORIKS_LETTERS_AT_ONCE
// For each set of letters among eight bytes (bit i: byte i is a letter), the
// shuffle that takes the lead byte of each and the trail byte of the letters
// from the sixteen bytes lead 0, trail 0, lead 1, trail 1, ..., and the
// number of bytes it takes.
struct Gathers {
    alignas(16) std::array<std::array<std::uint8_t, 16>, 256> of{};
    std::array<std::uint8_t, 256> size{};
    Gathers() {
        for (std::size_t m = 0; m < 256; ++m) {
            std::uint8_t n = 0;
            for (std::uint8_t i = 0; i < 8; ++i) {
                of[m][n++] = static_cast<std::uint8_t>(2 * i);
                if (m & (1u << i)) of[m][n++] = static_cast<std::uint8_t>(2 * i + 1);
            }
            size[m] = n;
            for (std::uint8_t k = n; k < 16; ++k)
                of[m][k] = 0x80; // a zero byte, past the end
        }
    }
};

bool hasShuffle() {
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}

// Converts the longest run of whole groups of sixteen bytes from p on that
// are all letters or plain ASCII signs (0x20 .. 0x7F, apart from the
// table's escaped ones), writing at most 32 bytes per group; returns where it
// stopped.
__attribute__((target("ssse3"))) const unsigned char*
lettersAtOnce(char*& to, const unsigned char* p, const unsigned char* end, const Table& t) {
    static const Gathers gathers;
    const __m128i blank = _mm_set1_epi8(0x20);
    const __m128i letter = _mm_set1_epi8(static_cast<char>(0xC0));
    const __m128i secondRow = _mm_set1_epi8(static_cast<char>(0xF0));
    const __m128i lead0 = _mm_set1_epi8(static_cast<char>(0xD0));
    const __m128i toTrail = _mm_set1_epi8(0x30), rowStep = _mm_set1_epi8(0x40);
    const __m128i escape1 = _mm_set1_epi8(t.escaped[0]);
    const __m128i escape2 = _mm_set1_epi8(t.escaped[1]);
    char* w = to;
    while (end - p >= 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i high = _mm_cmplt_epi8(x, _mm_setzero_si128()); // 0x80 and above
        const __m128i isLetter = _mm_cmpeq_epi8(_mm_max_epu8(x, letter), x);
        const __m128i isSign = _mm_andnot_si128(high, _mm_cmpeq_epi8(_mm_max_epu8(x, blank), x));
        const __m128i escaped =
            _mm_or_si128(_mm_cmpeq_epi8(x, escape1), _mm_cmpeq_epi8(x, escape2));
        const __m128i ok = _mm_andnot_si128(escaped, _mm_or_si128(isLetter, isSign));
        if (_mm_movemask_epi8(ok) != 0xFFFF) break;
        // А .. п (0xC0 .. 0xEF) become D0 90 .. D0 BF, р .. я (0xF0 .. 0xFF)
        // D1 80 .. D1 8F; the signs stay as they are.
        const __m128i inSecond =
            _mm_and_si128(_mm_cmpeq_epi8(_mm_max_epu8(x, secondRow), x), isLetter);
        const __m128i lead = _mm_or_si128(_mm_andnot_si128(isLetter, x),
                                          _mm_and_si128(isLetter, _mm_sub_epi8(lead0, inSecond)));
        const __m128i trail =
            _mm_sub_epi8(_mm_sub_epi8(x, toTrail), _mm_and_si128(inSecond, rowStep));
        const auto letters = static_cast<unsigned>(_mm_movemask_epi8(isLetter));
        const std::size_t first = letters & 0xFF, second = letters >> 8;
        const auto gather = [](std::size_t m) {
            return _mm_load_si128(reinterpret_cast<const __m128i*>(gathers.of[m].data()));
        };
        _mm_storeu_si128(reinterpret_cast<__m128i*>(w),
                         _mm_shuffle_epi8(_mm_unpacklo_epi8(lead, trail), gather(first)));
        w += gathers.size[first];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(w),
                         _mm_shuffle_epi8(_mm_unpackhi_epi8(lead, trail), gather(second)));
        w += gathers.size[second];
        p += 16;
    }
    to = w;
    return p;
}
#endif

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
#ifdef VIKTORIKS_LETTERS_AT_ONCE
    if (table.lettersInOrder && hasShuffle()) {
        // Groups of letters and signs sixteen at a time, the others by the
        // pairs.
        for (;;) {
            p = lettersAtOnce(w, p, end, table);
            if (end - p < 16) break;
            for (int k = 0; k < 16; k += 2)
                two(p + k);
            p += 16;
        }
    }
#endif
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
