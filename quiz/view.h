// What the course of a quiz changes on the main window, as the quiz sees it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// A colour as 0xRRGGBB.
using QuizColor = std::uint32_t;

// What the quiz changes on the main window. Position k (1..MaxAnswers) is the letter
// button with the answer text beside it; texts are Windows-1251.
class QuizView {
public:
    virtual ~QuizView() = default;
    virtual void SetProgress(const std::string& text) = 0; // the line above the question
    virtual void SetQuestion(const std::string& text) = 0;
    virtual void SetQuestionVisible(bool visible) = 0;
    virtual void SetAnswer(int position, const std::string& text) = 0;
    virtual void SetAnswerVisible(int position, bool visible) = 0;
    virtual void SetButtonVisible(int position, bool visible) = 0;
    // The result screen: its heading, then the framed percentage and the grade.
    virtual void ShowResultHeading() = 0;
    virtual void ShowScore() = 0;
    virtual void SetPercentage(const std::string& text) = 0;
    // The grade's caption; its colour, when given, is also the percentage's.
    virtual void SetGrade(const std::string& text, std::optional<QuizColor> color) = 0;
};
