// SPDX-License-Identifier: GPL-3.0-or-later
// A main window for the quiz without widgets: it keeps what the quiz shows
// and, in order, every change the quiz makes.
#pragma once

#include "platform/runtime/text.h"
#include "quiz/flow.h"

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

class FakeQuizView : public QuizView {
public:
    // What is on the window; texts in UTF-8. Positions 1 and 2 are visible
    // from start-up, the others hidden, as on the real window.
    std::string Progress = "12";
    std::string Question = "Вопрос";
    bool QuestionVisible = true;
    using Positions = std::array<bool, 1 + MaxAnswers>; // [1..MaxAnswers]
    std::array<std::string, 1 + MaxAnswers> Answer{};
    Positions AnswerVisible = AtStartUp();
    Positions ButtonVisible = AtStartUp();
    bool HeadingVisible = false;
    bool ScoreVisible = false;
    std::string Percentage;
    std::string Grade;
    std::optional<QuizColor> GradeColor;

    // Every call, one line each: "progress Вопрос 1 из 2", "answer 3 hidden", ...
    std::vector<std::string> Log;

    void SetProgress(const std::string& text) override {
        Progress = U(text);
        Log.push_back("progress " + Progress);
    }
    void SetQuestion(const std::string& text) override {
        Question = U(text);
        Log.push_back("question " + Question);
    }
    void SetQuestionVisible(bool visible) override {
        QuestionVisible = visible;
        Log.push_back(std::string("question ") + shown(visible));
    }
    void SetAnswer(int position, const std::string& text) override {
        Answer.at(checked(position)) = U(text);
        Log.push_back("answer " + std::to_string(position) + " " + U(text));
    }
    void SetAnswerVisible(int position, bool visible) override {
        AnswerVisible.at(checked(position)) = visible;
        Log.push_back("answer " + std::to_string(position) + " " + shown(visible));
    }
    void SetButtonVisible(int position, bool visible) override {
        ButtonVisible.at(checked(position)) = visible;
        Log.push_back("button " + std::to_string(position) + " " + shown(visible));
    }
    void ShowResultHeading() override {
        HeadingVisible = true;
        Log.push_back("heading shown");
    }
    void ShowScore() override {
        ScoreVisible = true;
        Log.push_back("score shown");
    }
    void SetPercentage(const std::string& text) override {
        Percentage = U(text);
        Log.push_back("percentage " + Percentage);
    }
    void SetGrade(const std::string& text, std::optional<QuizColor> color) override {
        Grade = U(text);
        GradeColor = color;
        Log.push_back("grade " + Grade);
    }

private:
    static std::string U(const std::string& ansi) { return vcl::FromAnsi(ansi).toStdString(); }
    static const char* shown(bool visible) { return visible ? "shown" : "hidden"; }
    static Positions AtStartUp() {
        Positions shown{};
        shown[1] = shown[2] = true;
        return shown;
    }
    // A position outside 1..MaxAnswers is a fault of the quiz.
    static std::size_t checked(int position) {
        if (position < 1 || position > MaxAnswers)
            throw std::out_of_range("answer position " + std::to_string(position));
        return static_cast<std::size_t>(position);
    }
};
