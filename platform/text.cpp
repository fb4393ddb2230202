// SPDX-License-Identifier: GPL-3.0-or-later
#include "text.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace vcl {

namespace {
constexpr const char* CodePage = "windows-1251";
}

namespace {

// The code page's characters, taken once from the converter: one UTF-16 unit
// for each byte, or 0 for a byte the converter does not turn into exactly one.
struct DecodeTable {
    char16_t unit[256] = {};
    DecodeTable() {
        for (int b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            QStringDecoder one(CodePage);
            const QString text = one.decode(QByteArrayView(&byte, 1));
            if (text.size() == 1 && !one.hasError()) unit[b] = text.at(0).unicode();
        }
    }
};

} // namespace

QString FromAnsi(std::string_view ansi) {
    static const DecodeTable table;
    QString out(static_cast<qsizetype>(ansi.size()), Qt::Uninitialized);
    char16_t* to = reinterpret_cast<char16_t*>(out.data());
    bool unmapped = false;
    for (const char c : ansi) {
        const char16_t unit = table.unit[static_cast<unsigned char>(c)];
        unmapped |= unit == 0 && c != 0;
        *to++ = unit;
    }
    if (unmapped) {
        // A byte without a character of its own: as the converter does it.
        QStringDecoder decoder(CodePage);
        return decoder.decode(QByteArrayView(ansi.data(), static_cast<qsizetype>(ansi.size())));
    }
    return out;
}

AnsiString ToAnsi(const QString& text) {
    QStringEncoder encoder(CodePage);
    QByteArray bytes = encoder.encode(text);
    if (!encoder.hasError())
        return AnsiString(bytes.constData(), static_cast<std::size_t>(bytes.size()));

    // The converter puts byte 26 in place of a character the code page lacks;
    // go character by character so that each of them becomes '?'.
    AnsiString out;
    out.reserve(static_cast<std::size_t>(text.size()));
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype len =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()
                ? 2
                : 1;
        QStringEncoder one(CodePage);
        const QByteArray b = one.encode(QStringView(text).mid(i, len));
        if (one.hasError() || b.size() != 1)
            out += '?';
        else
            out += b.at(0);
        i += len;
    }
    return out;
}

AnsiString Ansi(std::string_view utf8) {
    return ToAnsi(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

} // namespace vcl
