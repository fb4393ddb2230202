// SPDX-License-Identifier: GPL-3.0-or-later
// The teacher's preview and the text measure against the program's own window:
// the same pixels where the question and the answers stand.

#include "kit/screens.h"
#include "platform/runtime/licence.h"
#include "tool_run.h"
#include "window_fixture.h"

#include <QFile>
#include <QImage>
#include <filesystem>

namespace {

ToolRun preview(const std::string& folder, const std::vector<std::string>& args) {
    return RunTool(VIKTORIKS_PREVIEW, folder, args);
}

QImage region(const QImage& screen, const QRect& rect) {
    return screen.copy(rect).convertToFormat(QImage::Format_RGB32);
}

QImage windowNow() {
    return Form1->ClientArea()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The label's part of the window with that text on it.
QImage shownWith(vcl::TLabel* label, const QString& text) {
    label->SetCaption(vcl::ToAnsi(text));
    return region(windowNow(), label->geometry());
}

// Whether the label, drawing the text on a canvas as wide as itself and two
// lines taller, puts ink below its own height: a line the window cuts off.
bool inkBelow(vcl::TLabel* label, const std::string& ansi) {
    const vcl::AnsiString saved = label->Caption();
    const QSize size = label->size();
    label->resize(size.width(), size.height() + 2 * label->fontMetrics().lineSpacing());
    label->SetCaption(ansi);
    QImage canvas(label->size(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    label->render(&canvas, QPoint(), QRegion(), QWidget::RenderFlags());
    label->resize(size);
    label->SetCaption(saved);
    for (int y = size.height(); y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            if (qAlpha(canvas.pixel(x, y)) != 0) return true;
    return false;
}

} // namespace

class Preview : public WindowTest {};

// The fit, found from the text's layout, against the ink the label draws:
// texts of every kind the label lays out in its own way (mnemonics, tabs,
// line feeds, descenders on the last line, words too long for a line) grow a
// word at a time past the label's bottom, and at every length the fit says
// "cut" exactly when the label draws below its height or a word is wider
// than the label.
TEST_F(Preview, FitFollowsTheInkTheLabelDraws) {
    StartProgram();
    const char* kinds[] = {
        "Какой из перечисленных элементов относится к благородным газам при обычных условиях",
        "&Первый &&второй и& третий &знак отмечают букву или стоят сами &&& по себе &",
        "Столбец\tвторой\t\tтретий с табуляциями\tмежду словами\tи в конце\t",
        "Строка\nс переводами\nстрок внутри\nтекста и\r возвратом каретки",
        "ууруру ру ду уруду рудду ууу ррр ддд руду уду друг дуга рука йод щуп уфу",
        "Короткие слова и одно ШШШШШШШШШШШШШШШШШШШШШШШШШШШШШШШШШШШ длинное в середине",
    };
    for (vcl::TLabel* label : {Form1->Label7, Form1->Label3}) {
        const QFontMetrics metrics(label->font());
        for (const char* kind : kinds) {
            const QStringList words = QString::fromUtf8(kind).split(' ');
            QString text;
            int cut = 0;
            for (int round = 0; round < 3; ++round)
                for (const QString& word : words) {
                    text += (text.isEmpty() ? "" : " ") + word;
                    const std::string ansi = vcl::ToAnsi(text);
                    if (ansi.size() > 400) break;
                    bool wide = false;
                    for (const QString& w : text.split(' '))
                        wide = wide || metrics.horizontalAdvance(w) > label->width();
                    const bool drawnCut = wide || inkBelow(label, ansi);
                    const kit::Fit fit = kit::MeasureLabel(label, ansi);
                    ASSERT_EQ(fit.fits, !drawnCut)
                        << label->objectName().toStdString() << ": " << text.toStdString();
                    cut += drawnCut;
                }
            // Every kind reaches past the label's bottom.
            EXPECT_GT(cut, 0) << label->objectName().toStdString() << ": " << kind;
        }
    }
}

// Words added one by one: the measure says the k-th still fits and the next
// one does not; on the real window the k-th word changes what the pupil sees
// and the next one changes nothing.
TEST_F(Preview, FitMeasureAgreesWithTheWindow) {
    StartProgram();
    const QStringList words =
        QString::fromUtf8("Какой из перечисленных химических элементов относится к благородным "
                          "газам и при обычных условиях находится в газообразном состоянии, не "
                          "вступая в реакции почти ни с одним веществом, кроме фтора и кислорода "
                          "при очень высокой температуре и давлении в лаборатории")
            .split(' ');
    for (vcl::TLabel* label : {Form1->Label7, Form1->Label3}) {
        SCOPED_TRACE(label->objectName().toStdString());
        int k = 0;
        while (k < words.size() &&
               kit::MeasureLabel(label, vcl::ToAnsi(words.mid(0, k + 1).join(' '))).fits)
            ++k;
        ASSERT_GE(k, 3);
        ASSERT_LT(k, words.size());
        const QString fits = words.mid(0, k).join(' ');
        const QString cut = words.mid(0, k + 1).join(' ');
        const kit::Fit fit = kit::MeasureLabel(label, vcl::ToAnsi(cut));
        EXPECT_FALSE(fit.fits);
        EXPECT_EQ(fit.lost, words.at(k));
        EXPECT_NE(shownWith(label, fits), shownWith(label, words.mid(0, k - 1).join(' ')));
        EXPECT_EQ(shownWith(label, cut), shownWith(label, fits));
    }
}

// The preview of a question, in the rotation the real window drew, has the
// same pixels where the progress line, the question and the answers stand.
TEST_F(Preview, DemoScreensMatchTheRealWindow) {
    CopyDemoFile("Tests.dat", "Tests.dat");
    const ToolRun r = preview(Folder(), {"--rotation", "-o", "out"});
    ASSERT_EQ(r.status, 0) << r.out;
    StartProgram();
    for (int question = 1; question <= 3; ++question) {
        SCOPED_TRACE(question);
        const int right = RightPosition();
        const QString name = right == 1
                                 ? QString("question-%1.png").arg(question, 2, 10, QChar('0'))
                                 : QString("question-%1-%2.png")
                                       .arg(question, 2, 10, QChar('0'))
                                       .arg(QChar('A' + right - 1));
        const QImage drawn(QString::fromStdString(Folder()) + "/out/" + name);
        ASSERT_FALSE(drawn.isNull()) << name.toStdString();
        const QImage real = windowNow();
        ASSERT_EQ(drawn.size(), real.size());
        for (vcl::TLabel* label : {Form1->Label2, Form1->Label7, Form1->Label3, Form1->Label4,
                                   Form1->Label5, Form1->Label6}) {
            if (!label->Visible()) continue;
            SCOPED_TRACE(label->objectName().toStdString());
            EXPECT_EQ(region(drawn, label->geometry()), region(real, label->geometry()));
        }
        Answer(true);
        clock.Advance(700);
    }
}

TEST_F(Preview, WritesEveryScreenAndAContactSheet) {
    const ToolRun r = preview(Folder(), {"-o", "out"});
    ASSERT_EQ(r.status, 0) << r.out;
    const std::filesystem::path out = FolderPath() / "out";
    for (const char* name : {"question-01.png", "question-02.png", "question-03.png",
                             "question-04.png", "result.png"}) {
        const QImage screen(QString::fromStdString((out / name).string()));
        EXPECT_EQ(screen.size(), QSize(580, 372)) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(out / "question-05.png"));
    EXPECT_FALSE(QImage(QString::fromStdString((out / "contact-sheet.png").string())).isNull());
    QFile pdf(QString::fromStdString((out / "contact-sheet.pdf").string()));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.readAll().startsWith("%PDF-"));
    EXPECT_NE(r.out.find("5 экранов"), std::string::npos) << r.out;
}

TEST_F(Preview, CutTextsAreOutlinedInRedAndListed) {
    WriteBank("1\r\nКакой из перечисленных химических элементов относится к благородным газам и "
              "при обычных условиях находится в газообразном состоянии, не вступая в реакции "
              "почти ни с одним веществом?\r\n2\r\nГелий\r\nКислород\r\n\r\n");
    const ToolRun r = preview(Folder(), {"-o", "out"});
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.out.find("Вопрос 1: текст вопроса не помещается"), std::string::npos) << r.out;
    const QImage screen(QString::fromStdString(Folder()) + "/out/question-01.png");
    ASSERT_FALSE(screen.isNull());
    const QColor edge = screen.pixelColor(16, 60); // the left edge of the question's place
    EXPECT_GT(edge.red(), 200);
    EXPECT_LT(edge.green(), 80);
    const QColor answer = screen.pixelColor(81, 127); // the answer fits: no outline
    EXPECT_FALSE(answer.red() > 200 && answer.green() < 80);
}

TEST_F(Preview, UnreadableBankDrawsNothing) {
    WriteBank("2\r\nQ\r\n2 \r\na\r\nb\r\n\r\n");
    const ToolRun r = preview(Folder(), {"-o", "out"});
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(std::filesystem::exists(FolderPath() / "out" / "result.png"));
}

TEST_F(Preview, HelpAndVersion) {
    const ToolRun help = preview(Folder(), {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Использование: viktoriks-preview", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("--rotation"), std::string::npos);
    EXPECT_EQ(preview(Folder(), {"--version"}).out,
              std::string("viktoriks-preview ") + VIKTORIKS_VERSION + "\n" + vcl::kLicenceText);
    EXPECT_EQ(preview(Folder(), {"--bogus"}).status, 2);
    EXPECT_EQ(preview(Folder(), {"no-such-folder"}).status, 2);
}
