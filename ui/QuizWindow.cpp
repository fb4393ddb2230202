/*
 * Puts the quiz's texts and visibility changes on the main window's controls. Captions and colours
 * go straight to their control, while the question, answers and buttons are shown or hidden
 * through setVisible, which notes the wish while a Step lives and otherwise acts at once. Steps
 * may nest; the end of the outermost one applies the notes. The pointers are borrowed, so the
 * controls must outlive their use here.
 */
#include "QuizWindow.h"

#include <QColor>

QuizWindow::QuizWindow(const QuizControls& controls) : c_(controls) {
    shown_[0] = c_.Question;
    // With four answers, position 3 has its label in slot 3 and its button in slot 7, the indexes
    // SetAnswerVisible and SetButtonVisible compute.
    for (std::size_t k = 0; k < MaxAnswers; ++k) {
        shown_[1 + k] = c_.Answers[k];
        shown_[1 + MaxAnswers + k] = c_.Buttons[k];
    }
}

QuizWindow::Step::Step(QuizWindow& window) : window_(window) {
    ++window_.steps_;
}

QuizWindow::Step::~Step() {
    if (--window_.steps_ == 0) window_.endStep();
}

void QuizWindow::setVisible(int which, bool visible) {
    const auto i = static_cast<std::size_t>(which);
    if (steps_ > 0)
        wanted_[i] = visible;
    else
        shown_[i]->SetVisible(visible);
}

void QuizWindow::endStep() {
    for (std::size_t i = 0; i < wanted_.size(); ++i) {
        if (!wanted_[i]) continue;
        shown_[i]->SetVisible(*wanted_[i]); // does nothing when it is so already
        wanted_[i].reset();
    }
}

void QuizWindow::SetProgress(const std::string& text) {
    c_.Progress->SetCaption(text);
}
void QuizWindow::SetQuestion(const std::string& text) {
    c_.Question->SetCaption(text);
}
void QuizWindow::SetQuestionVisible(bool visible) {
    setVisible(0, visible);
}
void QuizWindow::SetAnswer(int position, const std::string& text) {
    c_.Answers[position - 1]->SetCaption(text);
}
void QuizWindow::SetAnswerVisible(int position, bool visible) {
    setVisible(position, visible);
}
void QuizWindow::SetButtonVisible(int position, bool visible) {
    setVisible(MaxAnswers + position, visible);
}
void QuizWindow::ShowResultHeading() {
    c_.Heading->Show();
}
void QuizWindow::ShowScore() {
    c_.Frame->Show();
    c_.Percentage->Show();
    c_.Grade->Show();
}
void QuizWindow::SetPercentage(const std::string& text) {
    c_.Percentage->SetCaption(text);
}
void QuizWindow::SetGrade(const std::string& text, std::optional<QuizColor> color) {
    c_.Grade->SetCaption(text);
    if (!color) return;
    // The colour's value is taken as red, green and blue, always opaque.
    const QColor c = QColor::fromRgb(static_cast<QRgb>(*color));
    c_.Grade->SetFontColor(c);
    c_.Percentage->SetFontColor(c);
}
