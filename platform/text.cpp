#include "text.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace vcl {

namespace {
constexpr const char* CodePage = "windows-1251";
}

QString FromAnsi(std::string_view ansi) {
    QStringDecoder decoder(CodePage);
    return decoder.decode(QByteArrayView(ansi.data(), static_cast<qsizetype>(ansi.size())));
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
