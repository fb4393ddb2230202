#include "screens.h"

#include "platform/application.h"
#include "platform/controls.h"
#include "platform/text.h"
#include "quiz/flow.h"
#include "ui/StartUp.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

#include <QPainter>
#include <QStringList>
#include <algorithm>
#include <memory>

namespace kit {

void ChooseOffscreen() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

namespace {

// Longer texts than this never fit a label (three lines of the question's
// 464 pixels hold fewer than 400 of the narrowest characters); only their
// start is drawn.
constexpr qsizetype MeasuredChars = 400;

// Whether the label, drawing the text on a canvas as wide as itself and a
// little taller, puts ink below its own height: a line it would cut off.
bool inkBelow(vcl::TLabel* label, const QString& text) {
    const QString saved = vcl::FromAnsi(label->Caption());
    const QSize savedSize = label->size();
    label->resize(savedSize.width(), savedSize.height() + 2 * label->fontMetrics().lineSpacing());
    label->SetCaption(vcl::ToAnsi(text));
    QImage canvas(label->size(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    label->render(&canvas, QPoint(), QRegion(), QWidget::RenderFlags());
    label->resize(savedSize);
    label->SetCaption(vcl::ToAnsi(saved));
    const int width = canvas.width();
    for (int y = savedSize.height(); y < canvas.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
        for (int x = 0; x < width; ++x)
            if (qAlpha(row[x]) != 0) return true;
    }
    return false;
}

// Whether the first n words of a text are all narrower than the label, so
// that the label need cut none of them. Each word is measured once, and only
// when a question reaches it.
class WordWidths {
public:
    WordWidths(vcl::TLabel* label, const QStringList& words)
        : metrics_(label->fontMetrics()), width_(label->width()), words_(words) {}

    bool NoneWiderIn(qsizetype n) {
        while (narrow_ < n && !wide_) {
            const QString& word = words_[narrow_];
            if (!word.isEmpty() && metrics_.horizontalAdvance(word) > width_)
                wide_ = true;
            else
                ++narrow_;
        }
        return n <= narrow_;
    }

private:
    const QFontMetrics metrics_;
    const int width_;
    const QStringList& words_;
    qsizetype narrow_ = 0; // words known to be narrower, from the first on
    bool wide_ = false;    // words_[narrow_] is wider
};

} // namespace

WindowMeasure::WindowMeasure() : window_(std::make_unique<TForm1>()) {}

WindowMeasure::~WindowMeasure() = default;

Fit WindowMeasure::operator()(Place place, const std::string& ansiText) const {
    // MeasureLabel looks at no byte past the first MeasuredChars + 1, so that
    // start names the text.
    std::pair<Place, std::string> key{
        place, ansiText.substr(0, static_cast<std::size_t>(MeasuredChars) + 1)};
    if (const auto it = known_.find(key); it != known_.end()) return it->second;
    Fit fit = MeasureLabel(place == Place::Question ? window_->Label7 : window_->Label3, ansiText);
    known_.emplace(std::move(key), fit);
    return fit;
}

Fit MeasureLabel(vcl::TLabel* label, const std::string& ansiText) {
    const QString text =
        vcl::FromAnsi(std::string_view(ansiText).substr(0, MeasuredChars + 1)).left(MeasuredChars);
    Fit fit;
    // A text fits when no word of it is wider than the label and the label
    // puts no ink below its height.
    const QStringList words = text.split(QChar(' '));
    WordWidths widths(label, words);
    if (static_cast<qsizetype>(ansiText.size()) <= MeasuredChars &&
        widths.NoneWiderIn(words.size()) && !inkBelow(label, text))
        return fit;
    fit.fits = false;
    // The most whole words that still fit, found by halving.
    int lo = 0, hi = static_cast<int>(words.size()) - 1;
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (widths.NoneWiderIn(mid) && !inkBelow(label, words.mid(0, mid).join(QChar(' '))))
            lo = mid;
        else
            hi = mid - 1;
    }
    fit.shown = words.mid(std::max(0, lo - 4), std::min(lo, 4)).join(QChar(' '));
    fit.lost = words.mid(lo).join(QChar(' '));
    if (fit.lost.size() > 80) fit.lost = fit.lost.left(80) + QString::fromUtf8("…");
    return fit;
}

QuizScreens::QuizScreens() {
    vcl::Application->SetErrorSink([this](const vcl::AnsiString& text) {
        errors_.push_back(vcl::FromAnsi(text).toStdString());
    });
    StartUp();
    QCoreApplication::processEvents();
}

QuizScreens::~QuizScreens() {
    vcl::Application->FreeForms();
    Form1 = nullptr;
    Form2 = nullptr;
    ResetQuiz();
    vcl::Application->SetErrorSink(nullptr);
}

int QuizScreens::Questions() const {
    return QuizStarted() ? Quiz.QuestionCount : 0;
}

QImage QuizScreens::grab() {
    Form1->Image7->Hide();
    Form1->Image8->Hide();
    return Form1->ClientArea()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The quiz steps themselves put the question on the window; only the answer
// order is chosen here instead of drawn at random.
QImage QuizScreens::Question(int n, int rotation) {
    const Test& test = Quiz.Tests[n];
    const int count = AnswersRead(test);
    for (int k = 1; k <= count; ++k)
        Quiz.AnswerOrder[k] = static_cast<std::uint8_t>((rotation + k - 1) % count + 1);
    Quiz.QuestionNo = static_cast<std::uint8_t>(n);
    NextQuestion();
    return grab();
}

QImage QuizScreens::Result(int right) {
    Quiz.RightCount = static_cast<std::uint8_t>(right);
    Quiz.QuestionNo = static_cast<std::uint8_t>(Quiz.QuestionCount + 1);
    PrepareQuestion(Quiz.QuestionNo);
    return grab();
}

std::vector<QuizScreens::Text> QuizScreens::Texts() const {
    std::vector<Text> out;
    vcl::TLabel* labels[] = {Form1->Label7, Form1->Label3, Form1->Label4, Form1->Label5,
                             Form1->Label6};
    static_assert(std::size(labels) == 1 + MaxAnswers);
    for (int position = 0; position <= MaxAnswers; ++position) {
        vcl::TLabel* label = labels[position];
        if (!label->Visible()) continue;
        out.push_back({label->geometry(), MeasureLabel(label, label->Caption()).fits, position});
    }
    return out;
}

} // namespace kit
