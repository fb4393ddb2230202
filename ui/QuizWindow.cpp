// SPDX-License-Identifier: GPL-3.0-or-later
#include "QuizWindow.h"

#include <QColor>

void QuizWindow::SetProgress(const std::string& text) {
    c_.Progress->SetCaption(text);
}
void QuizWindow::SetQuestion(const std::string& text) {
    c_.Question->SetCaption(text);
}
void QuizWindow::SetQuestionVisible(bool visible) {
    c_.Question->SetVisible(visible);
}
void QuizWindow::SetAnswer(int position, const std::string& text) {
    c_.Answers[position - 1]->SetCaption(text);
}
void QuizWindow::SetAnswerVisible(int position, bool visible) {
    c_.Answers[position - 1]->SetVisible(visible);
}
void QuizWindow::SetButtonVisible(int position, bool visible) {
    c_.Buttons[position - 1]->SetVisible(visible);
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
    const QColor c = QColor::fromRgb(static_cast<QRgb>(*color));
    c_.Grade->SetFontColor(c);
    c_.Percentage->SetFontColor(c);
}
