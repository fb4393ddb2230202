// SPDX-License-Identifier: GPL-3.0-or-later
#include "pictures.h"

#include "cli.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/text.h"
#include "platform/window/jpeg.h"

#include <QFile>
#include <QPainter>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>

namespace kit {

namespace {

// How a picture box of the window takes its picture.
enum class Box {
    Natural, // sized to the picture (background, letters A, B, D)
    Fixed,   // fixed size, the picture cut at its edges (letter C)
    Corner,  // sized to the picture within 5 … 80 × 20 … 120, stretched
};

// One row for each file. The table drives the checks, the list of names and the fitted copies, and
// its order is the order of the results.
struct Picture {
    const char* name;
    const char* when; // when the program loads it
    // CheckPictures tests answersMost >= letter, so 0 passes for any bank.
    int letter;       // 0: always; 3 or 4: only with questions of that many answers
    // The exact size FitPicture makes, except for Corner, where these are upper limits.
    int width, height;
    Box box;
};

// clang-format off
const Picture pictures[] = {
    {"12.jpg", "при запуске программы и при каждом возврате из окна пароля", 0, 80, 120, Box::Corner},
    {"Backgrnd.jpg", "при запуске программы и при каждом возврате из окна пароля", 0, 588, 375, Box::Natural},
    {"Aa.jpg", "при каждом нажатии буквы A", 0, 50, 50, Box::Natural},
    {"Ap.jpg", "при каждом отпускании буквы A", 0, 50, 50, Box::Natural},
    {"ba.jpg", "при каждом нажатии буквы B", 0, 50, 50, Box::Natural},
    {"bp.jpg", "при каждом отпускании буквы B", 0, 50, 50, Box::Natural},
    {"Ca.jpg", "при каждом нажатии буквы C", 3, 50, 50, Box::Fixed},
    {"Cp.jpg", "при каждом отпускании буквы C", 3, 50, 50, Box::Fixed},
    {"Da.jpg", "при каждом нажатии буквы D", 4, 50, 50, Box::Natural},
    {"Dp.jpg", "при каждом отпускании буквы D", 4, 50, 50, Box::Natural},
};
// clang-format on

// The background box lies at (-3, -1): this much of a picture covers the
// window's 580 × 372 client area.
constexpr int CoverWidth = 583, CoverHeight = 373;

// Run in the quiz folder, it rewrites the pictures that do not fit, each from
// itself, and keeps the old one as NAME.bak.
const QString fitCommand = QStringLiteral("viktoriks-make --force --pictures .");

QString sizeText(int w, int h) {
    return u8("%1 × %2 точек").arg(w).arg(h);
}

// What a picture that does not load leaves undone, as the window shows it.
QString consequences(const Picture& p) {
    // The result is joined straight onto the "when" text in CheckPictures, so each answer starts
    // with a full stop. Both full names must be tested before the last line, which takes the first
    // character for a button's letter: "Backgrnd.jpg" would pass for button B.
    const QString name = QString::fromLatin1(p.name);
    if (name == "12.jpg")
        return u8(". После этой ошибки окно не загрузит и фон (Backgrnd.jpg): он останется "
                  "пустым, угловой картинки не будет; часы в заголовке при запуске пойдут "
                  "«0:01», «0:02», «0:03» вместо «00:03» (до первой полной минуты) и не будут "
                  "начинаться заново после окна пароля");
    if (name == "Backgrnd.jpg")
        return u8(". Фон окна останется пустым (серым); часы в заголовке при запуске пойдут "
                  "«0:01», «0:02», «0:03» вместо «00:03» (до первой полной минуты) и не будут "
                  "начинаться заново после окна пароля");
    return u8(". Кнопка с буквой %1 сохранит прежний вид").arg(QChar(p.name[0]).toUpper());
}

// The message of a picture that loads, by its size and the box it goes into.
void judgeSize(const Picture& p, PictureCheck& c) {
    // Needs a picture that has loaded, with both sides above zero, as they are divided by below.
    // The message set first, with the default Note, stands for a picture that fits; the branches
    // below replace it.
    const int w = c.width, h = c.height;
    c.message = sizeText(w, h) + u8(", читается");
    // The letter tiles A, B and D are Natural too; the width of 588 tells the background from
    // them.
    if (p.box == Box::Natural && p.width == 588) {
        // Tested before the gaps, so 600 × 300, too wide and too low at once, is reported as cut.
        if (w > p.width || h > p.height) {
            c.severity = Severity::Fault;
            c.message = sizeText(w, h) +
                        u8(" — больше места фона (588 × 375): окно покажет только левый верхний "
                           "угол картинки, 580 × 372 точек, остальное обрезано. Сделайте "
                           "картинку размером 588 × 375 точек (уменьшенную копию сделает "
                           "%1 в папке викторины)")
                            .arg(fitCommand);
        } else if (w < CoverWidth || h < CoverHeight) {
            // Between 583 × 373 and 588 × 375 nothing is cut or left grey that matters: 585 × 374
            // keeps the plain message.
            c.severity = Severity::Fault;
            c.message = sizeText(w, h) +
                        u8(" — меньше окна (580 × 372): по краям ученик увидит серые поля. "
                           "Нужна картинка 588 × 375 точек");
        }
        return;
    }
    if (p.box == Box::Corner) {
        // Each side is limited by itself, as the picture is stretched to the box: 100 × 100
        // becomes 80 × 100.
        const int bw = std::clamp(w, 5, 80), bh = std::clamp(h, 20, 120);
        if (bw == w && bh == h) return;
        // Proportions kept within a few percent: only a smaller picture.
        const double skew = (double(bw) / w) / (double(bh) / h);
        // Compares how much each side is scaled. 160 × 240 goes to 80 × 120: 0.5 / 0.5 = 1, a
        // Note. 100 × 100 goes to 80 × 100: 0.8 / 1 = 0.8, distorted, a Fault.
        const bool distorted = skew < 0.95 || skew > 1.05;
        c.severity = distorted ? Severity::Fault : Severity::Note;
        c.message = sizeText(w, h) +
                    u8(" — угловая картинка будет %1 в рамку %2 × %3%4")
                        .arg(bw < w || bh < h ? u8("сжата") : u8("растянута"))
                        .arg(bw)
                        .arg(bh)
                        .arg(distorted ? u8(" и искажена (другие пропорции). Сделайте её не "
                                            "больше 80 × 120 точек с теми же пропорциями "
                                            "(копию сделает %1 в папке викторины)")
                                             .arg(fitCommand)
                                       : QString());
        return;
    }
    if (w == p.width && h == p.height) return;
    c.severity = Severity::Fault;
    const QChar letter = QChar(p.name[0]).toUpper();
    // One side over 50 is enough: 60 × 40 is reported as cut, although it also leaves a gap below.
    if (p.box == Box::Fixed && (w > 50 || h > 50))
        c.message = sizeText(w, h) +
                    u8(", а кнопка с буквой %1 — 50 × 50: она покажет только левый верхний угол "
                       "картинки, остальное обрезано. Сделайте картинку 50 × 50 точек")
                        .arg(letter);
    else if (p.box == Box::Fixed)
        c.message = sizeText(w, h) +
                    u8(", а кнопка с буквой %1 — 50 × 50: вокруг картинки будет виден фон. "
                       "Сделайте картинку 50 × 50 точек")
                        .arg(letter);
    else
        c.message = sizeText(w, h) +
                    u8(", а кнопка с буквой %1 — 50 × 50: нажатая или отпущенная кнопка "
                       "станет размером с картинку%2. Сделайте картинку 50 × 50 точек")
                        .arg(letter)
                        .arg(w > 50 || h > 50 ? u8(" и закроет соседние места окна") : QString());
}

// mid() stops at the end of the data, so a file too short for the mark compares unequal and
// nothing is read past it.
bool startsWith(const QByteArray& b, const char* magic, qsizetype at = 0) {
    return b.mid(at, static_cast<qsizetype>(std::strlen(magic))) == magic;
}

} // namespace

const std::vector<const char*>& PictureNames() {
    // Made once, on the first call, from the table itself, so the two lists cannot drift apart.
    // The pointers are to literals and stay valid.
    static const std::vector<const char*> names = [] {
        std::vector<const char*> n;
        for (const Picture& p : pictures)
            n.push_back(p.name);
        return n;
    }();
    return names;
}

// Takes the size apart from head, which may be just the start of the file. *fix is written only
// when the answer is not empty.
QString NotJpegKind(const QByteArray& head, qint64 size, QString* fix) {
    const QString convert =
        u8("Сохраните её в формате JPEG (в графическом редакторе: «Сохранить как» → JPEG) или "
           "сделайте копию: %1 в папке викторины")
            .arg(fitCommand);
    QString kind;
    // Has to come first: an empty head holds no forbidden byte and would pass the text test below.
    if (size == 0) {
        *fix = u8("Скопируйте картинку в папку заново: файл пуст (копирование, видимо, "
                  "прервалось).");
        return u8("пустой файл (0 байт)");
    }
    // Starts as a JPEG does, so the trouble lies further in; CheckPictures then looks at the size
    // and at damage.
    if (startsWith(head, "\xFF\xD8\xFF")) return QString();
    // Containers need two tests. "RIFF" opens sound files too, so "WEBP" at byte 8 decides; "ftyp"
    // stands at byte 4, after a box length, with the brand at byte 8.
    if (startsWith(head, "\x89PNG\r\n\x1A\n"))
        kind = u8("картинка PNG");
    else if (startsWith(head, "GIF87a") || startsWith(head, "GIF89a"))
        kind = u8("картинка GIF");
    else if (startsWith(head, "BM"))
        kind = u8("картинка BMP");
    else if (startsWith(head, "RIFF") && startsWith(head, "WEBP", 8))
        kind = u8("картинка WebP");
    else if (startsWith(head, "ftyp", 4) &&
             (startsWith(head, "heic", 8) || startsWith(head, "heix", 8) ||
              startsWith(head, "mif1", 8) || startsWith(head, "msf1", 8) ||
              startsWith(head, "hevc", 8) || startsWith(head, "avif", 8)))
        kind = startsWith(head, "avif", 8) ? u8("картинка AVIF")
                                           : u8("фото HEIC (так снимает iPhone)");
    else if (startsWith(head, "II*\0") || startsWith(head, "MM\0*"))
        kind = u8("картинка TIFF");
    // The label also chooses the advice, by the words PNG, GIF, BMP and HEIC in it, so a reworded
    // label must keep them.
    if (!kind.isEmpty()) {
        // viktoriks-make reads PNG, GIF and BMP; the others need an editor.
        const bool readable =
            kind.contains(u8("PNG")) || kind.contains(u8("GIF")) || kind.contains(u8("BMP"));
        *fix = readable ? convert + u8(".")
                        : u8("Сохраните её в формате JPEG (в графическом редакторе: «Сохранить "
                             "как» → JPEG).");
        if (kind.contains(u8("HEIC")))
            *fix = u8("Сохраните фото в формате JPEG (на iPhone: Настройки → Камера → Форматы → "
                      "«Наиболее совместимый», или пересохраните в графическом редакторе).");
        return kind;
    }
    // Text: no zero bytes and nothing below a blank but line ends and tabs.
    bool text = true;
    // Bytes from 128 up are allowed, so Russian text in UTF-8 or Windows-1251 passes. The unsigned
    // cast keeps them from comparing as negative.
    for (const char ch : head) {
        const auto b = static_cast<unsigned char>(ch);
        if (b == 0 || (b < 32 && b != '\t' && b != '\n' && b != '\r')) text = false;
    }
    if (text) {
        *fix = u8("Положите на это место саму картинку JPEG: это, видимо, текст или ссылка, "
                  "сохранённые под именем картинки.");
        return u8("текстовый файл, а не картинка");
    }
    // Binary data of no known kind gets the same empty answer as a JPEG.
    return QString();
}

// Walks the segments from the start mark to the first frame header, which holds the size. On
// false, *width and *height are left as they were.
bool JpegHeaderSize(const QByteArray& b, int* width, int* height) {
    if (!startsWith(b, "\xFF\xD8")) return false;
    qsizetype i = 2;
    // Room for the marker's two bytes and the length's two.
    while (i + 4 <= b.size()) {
        if (static_cast<unsigned char>(b[i]) != 0xFF) return false;
        const auto marker = static_cast<unsigned char>(b[i + 1]);
        // A marker may be preceded by extra 0xFF fill bytes; moving on by one makes the second
        // 0xFF the start.
        if (marker == 0xFF) {
            ++i;
            continue;
        }
        // High byte first. The length counts its own two bytes but not the marker's.
        const int length =
            (static_cast<unsigned char>(b[i + 2]) << 8) | static_cast<unsigned char>(b[i + 3]);
        // C4, C8 and CC lie in the range of frame markers but start no frame: Huffman tables, a
        // reserved code and arithmetic coding conditions.
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        // Byte 4 is the sample precision, then height comes before width: 02 EE 03 E8 is 750 high
        // and 1000 wide.
        if (frame && i + 9 <= b.size()) {
            *height =
                (static_cast<unsigned char>(b[i + 5]) << 8) | static_cast<unsigned char>(b[i + 6]);
            *width =
                (static_cast<unsigned char>(b[i + 7]) << 8) | static_cast<unsigned char>(b[i + 8]);
            return true;
        }
        // Marker plus length: FF E0 00 10 moves on by 18. The step is at least 2, so a zero length
        // cannot hold the loop in place.
        i += 2 + length;
    }
    return false;
}

// Gives one result for each table row, failed or not. The bare names are opened in the current
// folder.
std::vector<PictureCheck> CheckPictures(int answersMost) {
    std::vector<PictureCheck> out;
    for (const Picture& p : pictures) {
        PictureCheck c;
        c.name = p.name;
        // With at most 3 answers the C pictures are used and the D ones are not.
        c.used = answersMost >= p.letter;
        // A picture that does not load is told by an exception, whose text becomes c.error; the
        // loop goes on to the next picture.
        try {
            const QImage image = vcl::LoadJpegFile(p.name);
            c.ok = true;
            c.width = image.width();
            c.height = image.height();
        } catch (const std::exception& e) {
            c.error = vcl::FromAnsi(vcl::ErrorReportText(e.what()));
        }
        if (c.ok) {
            judgeSize(p, c);
            out.push_back(c);
            continue;
        }
        // Why it does not load, in a teacher's words.
        QString why;
        // Read again as plain bytes to find the reason. If it cannot be opened, "why" stays empty
        // and the message has just the program's own error.
        QFile file(QString::fromLatin1(p.name));
        if (file.open(QIODevice::ReadOnly)) {
            // At most 65536 bytes, so the true size is passed on separately.
            const QByteArray head = file.read(1 << 16);
            QString fix;
            const QString kind = NotJpegKind(head, file.size(), &fix);
            int w = 0, h = 0;
            // From the surest cause to the vaguest: another kind of file, then too many pixels,
            // and damage for what is left. Both sides are widened before multiplying, since 65535
            // × 65535 does not fit in an int.
            if (!kind.isEmpty())
                why = u8(": это %1, хоть имя и кончается на .jpg. %2").arg(kind, fix);
            else if (JpegHeaderSize(head, &w, &h) &&
                     static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) >
                         vcl::MaxJpegPixels)
                why = u8(": снимок слишком большой (%1), программа такие не читает. Сделайте "
                         "уменьшенную копию: %2 в папке викторины")
                          .arg(sizeText(w, h), fitCommand);
            else
                why = u8(": файл JPEG повреждён. Сохраните картинку заново или возьмите "
                         "готовую из /usr/share/viktoriks/demo");
        }
        // A picture the bank never calls for is worth a Note even when it is absent.
        c.severity = c.used ? Severity::Error : Severity::Note;
        // The texts go in with one arg call, so a percent mark inside the error text is not taken
        // for a place to fill.
        c.message = c.used ? u8("программа покажет ошибку «%1» %2%3%4")
                                 .arg(c.error, u8(p.when), consequences(p), why)
                           : u8("нет или не читается («%1»), но с этим банком не нужна: "
                                "ни в одном вопросе нет столько ответов")
                                 .arg(c.error);
        out.push_back(c);
    }
    return out;
}

QImage FitPicture(const QImage& source, const char* name) {
    const Picture* spot = nullptr;
    for (const Picture& p : pictures)
        if (std::strcmp(p.name, name) == 0) spot = &p;
    // The name is matched by case, so "BA.jpg" gives a null image as well.
    if (!spot || source.isNull()) return QImage();
    // Drops transparency and gives three bytes a pixel.
    QImage rgb = source.convertToFormat(QImage::Format_RGB888);
    if (spot->box == Box::Corner) {
        // A small corner picture is not enlarged. A larger one keeps its proportions: 400 × 300
        // becomes 80 × 60.
        if (rgb.width() <= spot->width && rgb.height() <= spot->height) return rgb;
        return rgb.scaled(spot->width, spot->height, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    // Filled: scaled to cover the box, the middle kept.
    const QImage scaled = rgb.scaled(spot->width, spot->height, Qt::KeepAspectRatioByExpanding,
                                     Qt::SmoothTransformation);
    // Cuts equal strips from both ends of the longer side. A 1000 × 750 background is scaled to
    // 588 × 441, and 33 rows go from the top and 33 from the bottom.
    return scaled.copy((scaled.width() - spot->width) / 2, (scaled.height() - spot->height) / 2,
                       spot->width, spot->height);
}

namespace {

struct ErrorManager {
    // Must stay the first member: libjpeg knows only this part, and onError casts its address back
    // to the whole struct.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// libjpeg's own handler would end the process, and the library does not expect this one to return.
// The jump leads back to the setjmp in EncodeJpeg.
[[noreturn]] void onError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

// Takes the place of libjpeg's printing of warnings and trace messages.
void quiet(j_common_ptr, int) {}

} // namespace

std::string EncodeJpeg(const QImage& picture, int quality) {
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    jpeg_compress_struct info;
    ErrorManager errors;
    // Fills in all the handlers, so the two replacements come after it. It is set before
    // jpeg_create_compress, which can already report an error.
    info.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = onError;
    errors.pub.emit_message = quiet;
    // Null and zero make jpeg_mem_dest allocate the memory itself and enlarge it as needed;
    // freeing it is left to this function.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Zero on the first pass; onError comes back here with 1, and the caller gets an empty string.
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return std::string();
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(rgb.width());
    info.image_height = static_cast<JDIMENSION>(rgb.height());
    // Must agree with the RGB888 rows handed over below.
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info); // baseline JFIF, 2 × 2 chroma subsampling
    // After the defaults, which would set the quality back to their own. TRUE keeps the
    // quantization values within the 255 that baseline allows.
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    // jpeg_write_scanlines moves next_scanline on, so the loop needs no counter of its own.
    while (info.next_scanline < info.image_height) {
        // Asked for row by row, because QImage pads rows to four bytes: 50 pixels take 150 bytes
        // but lie 152 apart. The cast is for libjpeg's signature; it only reads the row.
        JSAMPROW row =
            const_cast<JSAMPROW>(rgb.constScanLine(static_cast<int>(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    // Writes out what is still held back and settles buffer and size, so the copy must come after
    // it.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // The size is given because JPEG data holds zero bytes. Destroying the compressor does not
    // free this buffer, hence the free after the copy.
    std::string out(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return out;
}

} // namespace kit
