// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens.h"

#include "fit.h"

#include "platform/runtime/text.h"
#include "platform/window/application.h"
#include "platform/window/controls.h"
#include "quiz/flow.h"
#include "ui/StartUp.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

#include <algorithm>
#include <memory>

namespace kit {

// Runs the program's quiz window without a display, for measuring texts and drawing screens.
// ChooseOffscreen comes first, before the application object. WindowMeasure then measures on a
// form of its own, while QuizScreens starts the program's forms and drives them through the
// globals Form1, Form2 and Quiz, so two of them must not live at once.
void ChooseOffscreen() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

WindowMeasure::WindowMeasure() : window_(std::make_unique<TForm1>()) {}

WindowMeasure::~WindowMeasure() = default;

Fit WindowMeasure::operator()(Place place, const std::string& ansiText) const {
    // The fit looks at no byte past the first 401, so that start names the
    // text.
    std::pair<Place, std::string> key{place, ansiText.substr(0, 401)};
    if (const auto it = known_.find(key); it != known_.end()) return it->second;
    Fit fit = MeasureLabel(place == Place::Question ? window_->Label7 : window_->Label3, ansiText);
    known_.emplace(std::move(key), fit);
    return fit;
}

Fit MeasureLabel(vcl::TLabel* label, const std::string& ansiText) {
    return FitInLabel(label->font(), label->size(), ansiText);
}

QuizScreens::QuizScreens() {
    // Set before StartUp so that errors during the start are collected too. The sink holds this
    // object's address, so the destructor has to remove it.
    vcl::Application->SetErrorSink([this](const vcl::AnsiString& text) {
        errors_.push_back(vcl::FromAnsi(text).toStdString());
    });
    StartUp();
    // Lets the events queued by the start run before any screen is grabbed.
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
    // Rotation 1 with four answers gives 2, 3, 4, 1. With no answers the loop is skipped, so there
    // is no remainder by zero.
    for (int k = 1; k <= count; ++k)
        Quiz.AnswerOrder[k] = static_cast<std::uint8_t>((rotation + k - 1) % count + 1);
    Quiz.QuestionNo = static_cast<std::uint8_t>(n);
    NextQuestion();
    return grab();
}

QImage QuizScreens::Result(int right) {
    Quiz.RightCount = static_cast<std::uint8_t>(right);
    // One past the last question leads to the result screen.
    Quiz.QuestionNo = static_cast<std::uint8_t>(Quiz.QuestionCount + 1);
    PrepareQuestion(Quiz.QuestionNo);
    return grab();
}

std::vector<QuizScreens::Text> QuizScreens::Texts() const {
    std::vector<Text> out;
    vcl::TLabel* labels[] = {Form1->Label7, Form1->Label3, Form1->Label4, Form1->Label5,
                             Form1->Label6};
    // Keeps the list at the question plus every answer, since the loop below indexes it up to
    // MaxAnswers.
    static_assert(std::size(labels) == 1 + MaxAnswers);
    for (int position = 0; position <= MaxAnswers; ++position) {
        vcl::TLabel* label = labels[position];
        if (!label->Visible()) continue;
        out.push_back({label->geometry(), MeasureLabel(label, label->Caption()).fits, position});
    }
    return out;
}

} // namespace kit
