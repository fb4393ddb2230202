// SPDX-License-Identifier: GPL-3.0-or-later
// viktoriks-preview: every screen of a quiz before the lesson. The program's
// own window is started offscreen in the quiz folder, each question is put on
// it by the quiz's own steps with its answers in file order, and the screens
// are saved as PNG files, with a contact sheet (PNG and PDF) to print.

#include "kit/cli.h"
#include "kit/quiet.h"
#include "kit/screens.h"
#include "platform/runtime/text.h"
#include "platform/window/application.h"
#include "quiz/flow.h"
#include "ui/StartUp.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>

using namespace kit;

namespace {

// Scripts rely on the exit codes in this text: main gives 3 only after all the files are written,
// and 1 as soon as one of them cannot be.
const ToolInfo Info = {
    "viktoriks-preview", "[--rotation] [-o ПАПКА_ВЫВОДА] [ПАПКА]",
    "Рисует все экраны викторины так, как их покажет программа: каждый вопрос с\n"
    "ответами в порядке файла (верный — у буквы A) и экран итога, — в файлы PNG, и\n"
    "лист со всеми экранами (contact-sheet.png и contact-sheet.pdf) для печати.\n"
    "Тексты, которые не помещаются в свои поля, обведены красным и перечислены.\n"
    "Экран не нужен: окно рисуется без показа.",
    "ПАПКА  папка викторины (Tests.dat и картинки), по умолчанию текущая\n\n"
    "Чем кончилась работа (для сценариев): 0 — экраны записаны; 3 — записаны, но\n"
    "часть текстов не помещается; 1 — банк не читается или файлы не записать;\n"
    "2 — неверная командная строка."};

// One finished picture kept in memory. The single files and both contact sheets are made from the
// same list, so they cannot differ.
struct Screen {
    QImage image;
    QString label; // "1", "1 (B)", "Итог"
    QString file;
};

// The image comes by value and QImage detaches on the first stroke, so the red frames do not reach
// the caller's picture.
QImage outlineCut(QImage image, const std::vector<QuizScreens::Text>& texts) {
    QPainter p(&image);
    p.setPen(QPen(QColor(0xFF, 0, 0), 2));
    // Only the left and top edges move out, because drawRect already reaches one pixel past the
    // width and height: a box at x 17, 464 wide, gets its upright lines at 16 and 481.
    for (const auto& t : texts)
        if (!t.fits) p.drawRect(t.rect.adjusted(-1, -1, 0, 0));
    return image;
}

// Screens in a grid, each with its number under it.
void drawSheet(QPainter& p, const QRect& area, const std::vector<Screen>& screens,
               std::size_t first, std::size_t count, int columns) {
    // Rounded up, so that a part-filled row counts: 10 screens in 3 columns give 12 / 3 = 4 rows.
    // The caller keeps first + count within the list.
    const int rows = static_cast<int>((count + columns - 1) / columns);
    const double cellW = area.width() / double(columns);
    // At least one row, or an empty sheet would divide by zero.
    const double cellH = area.height() / double(std::max(rows, 1));
    const double caption = std::min(cellH * 0.09, cellW * 0.06);
    // The tighter direction decides, so the 580 x 372 window keeps its proportions. In a 300 x 215
    // cell the caption is 18, the width allows 282 / 580 = 0.486 and the height 186.2 / 372 =
    // 0.501; 0.486 is taken and the picture is 282 wide.
    const double scale = std::min((cellW * 0.94) / 580.0, (cellH - caption * 1.6) / 372.0);
    QFont font = p.font();
    // The font is sized in device pixels, so the caption grows with the cell on the 300 dpi page;
    // the floor of 8 keeps it legible in small cells.
    font.setPixelSize(std::max(8, static_cast<int>(caption)));
    p.setFont(font);
    for (std::size_t k = 0; k < count; ++k) {
        const Screen& s = screens[first + k];
        const int col = static_cast<int>(k % columns), row = static_cast<int>(k / columns);
        const QRectF cell(area.left() + col * cellW, area.top() + row * cellH, cellW, cellH);
        // Centred across the cell but set near its top: 0.3 of a caption above and 1.3 for the
        // text below make up the 1.6 captions taken off the height in the scale.
        const QRectF picture(cell.left() + (cellW - 580 * scale) / 2, cell.top() + caption * 0.3,
                             580 * scale, 372 * scale);
        p.drawImage(picture, s.image);
        p.setPen(QColor(0x80, 0x80, 0x80));
        p.drawRect(picture);
        p.setPen(Qt::black);
        p.drawText(QRectF(picture.left(), picture.bottom(), picture.width(), caption * 1.3),
                   Qt::AlignCenter, s.label);
    }
}

bool writeSheets(const QString& dir, const std::vector<Screen>& screens) {
    const int columns = 3;
    // With 13 screens there are 5 rows, and the image is 920 x 1095 including the margin of 10 on
    // each side.
    const int rows = static_cast<int>((screens.size() + columns - 1) / columns);
    QImage sheet(columns * 300 + 20, rows * 215 + 20, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so the gaps between the pictures need this fill.
    sheet.fill(Qt::white);
    {
        // The block ends the painter before the image is saved.
        QPainter p(&sheet);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        drawSheet(p, QRect(10, 10, columns * 300, rows * 215), screens, 0, screens.size(), columns);
    }
    if (!sheet.save(dir + "/contact-sheet.png")) return false;

    QPdfWriter pdf(dir + "/contact-sheet.pdf");
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    // Page size, margins and resolution are set before painting begins; pdf.width() and
    // pdf.height() below are counted in this resolution.
    pdf.setResolution(300);
    pdf.setTitle(u8("Викторикс: экраны викторины"));
    QPainter p;
    if (!p.begin(&pdf)) return false;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Two columns of five rows, matching the 2 passed to drawSheet.
    const std::size_t perPage = std::size_t{2} * 5;
    // A new page is begun only before a further batch, so no blank page trails: 13 screens make
    // pages of 10 and 3. The short page has fewer rows, and its pictures may come out larger.
    for (std::size_t first = 0; first < screens.size(); first += perPage) {
        if (first) pdf.newPage();
        const QRect area(0, 0, pdf.width(), pdf.height());
        drawSheet(p, area, screens, first, std::min(perPage, screens.size() - first), 2);
    }
    return p.end();
}

} // namespace

int main(int argc, char** argv) {
    SilenceQt();
    // Before the application object, since Qt picks its platform plugin while that is constructed.
    ChooseOffscreen();
    vcl::TApplication application(argc, argv);
    PrepareApplication();
    QCommandLineParser parser;
    const QCommandLineOption out(QStringList{"o", "output"},
                                 u8("куда записать картинки (по умолчанию папка preview)"),
                                 u8("ПАПКА"));
    const QCommandLineOption rotation(QStringList{"rotation"},
                                      u8("показать и другие порядки ответов (как их повернёт "
                                         "программа)"));
    if (auto done =
            ParseCommandLine(parser, Info, {out, rotation}, QCoreApplication::arguments(), 1))
        return *done;
    const QString folder =
        parser.positionalArguments().isEmpty() ? "." : parser.positionalArguments().front();
    // Made absolute before the current folder changes below; a relative output path would
    // otherwise land inside the quiz folder.
    const QString target =
        QFileInfo(parser.isSet(out) ? parser.value(out) : "preview").absoluteFilePath();
    if (!QFileInfo(folder).isDir())
        return WrongUse(Info, u8("«%1» — не папка викторины").arg(folder));
    if (!QDir().mkpath(target)) {
        Print(stderr, u8("viktoriks-preview: не удаётся создать папку «%1»\n").arg(target));
        return 1;
    }
    // The window loads its pictures by bare names such as "12.jpg", so the quiz folder has to be
    // current before QuizScreens is built.
    if (!QDir::setCurrent(folder))
        return WrongUse(Info, u8("нет доступа к папке «%1»").arg(folder));

    QuizScreens window;
    // These errors are passed on without stopping the run; only a bank with no questions ends it.
    for (const std::string& e : window.Errors())
        Print(stderr, u8("Программа покажет ошибку: «%1»\n").arg(QString::fromStdString(e)));
    const int count = window.Questions();
    if (count == 0) {
        Print(stderr, u8("viktoriks-preview: банк не читается, рисовать нечего. Подробности: "
                         "viktoriks-check %1\n")
                          .arg(folder));
        return 1;
    }

    std::vector<Screen> screens;
    QStringList cut;
    for (int n = 1; n <= count; ++n) {
        const int answers = AnswersRead(Quiz.Tests[n]);
        const int turns = parser.isSet(rotation) ? answers : 1;
        for (int r = 0; r < turns; ++r) {
            QImage image = window.Question(n, r);
            const auto texts = window.Texts();
            // Only the file order is listed, so a text is named once however many turns are drawn;
            // the turned screens still get their red frames. Position 0 is the question, 1 is
            // letter A.
            if (r == 0)
                for (const auto& t : texts)
                    if (!t.fits)
                        cut << u8("Вопрос %1: %2 не помещается (обведён красным на %3)")
                                   .arg(n)
                                   .arg(t.position == 0 ? u8("текст вопроса")
                                                        : u8("ответ у буквы %1")
                                                              .arg(QChar('A' + t.position - 1)))
                                   .arg(
                                       QStringLiteral("question-%1.png").arg(n, 2, 10, QChar('0')));
            // Turn r moves the right answer back from A by r places: of 4 answers, turn 1 gives (4
            // - 1) % 4 = 3, letter D, and question 5 goes to question-05-D.png. The zero keeps
            // names in order up to 99.
            const QString name = r == 0
                                     ? QStringLiteral("question-%1.png").arg(n, 2, 10, QChar('0'))
                                     : QStringLiteral("question-%1-%2.png")
                                           .arg(n, 2, 10, QChar('0'))
                                           .arg(QChar('A' + (answers - r) % answers));
            const QString label =
                r == 0 ? QString::number(n)
                       : u8("%1 (верный у %2)").arg(n).arg(QChar('A' + (answers - r) % answers));
            screens.push_back({outlineCut(image, texts), label, name});
        }
    }
    // The result follows the last question and takes the last cell of the sheets. Its texts are
    // not measured, so they do not affect the exit code.
    screens.push_back({window.Result(count), u8("Итог"), QStringLiteral("result.png")});

    // The first failure stops the run; the files saved before it stay in the folder.
    for (const Screen& s : screens)
        if (!s.image.save(target + '/' + s.file)) {
            Print(stderr,
                  u8("viktoriks-preview: не удаётся записать «%1»\n").arg(target + '/' + s.file));
            return 1;
        }
    if (!writeSheets(target, screens)) {
        Print(stderr,
              u8("viktoriks-preview: не удаётся записать лист экранов в «%1»\n").arg(target));
        return 1;
    }
    Print(stdout,
          u8("Записано в «%1»: %2 и лист всех экранов contact-sheet.png, "
             "contact-sheet.pdf.\n")
              .arg(target)
              .arg(Plural(static_cast<long>(screens.size()), "экран", "экрана", "экранов")));
    for (const QString& c : cut)
        Print(stdout, u8("  ! ") + c + '\n');
    return cut.isEmpty() ? 0 : 3;
}
