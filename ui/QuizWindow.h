// The quiz shown on the main window's controls.
#pragma once

#include "platform/controls.h"
#include "quiz/bank.h"
#include "quiz/view.h"

// The controls of the main window that the quiz changes.
struct QuizControls {
    vcl::TLabel* Progress = nullptr;       // Label2
    vcl::TLabel* Question = nullptr;       // Label7
    vcl::TLabel* Answers[MaxAnswers] = {}; // Label3 .. Label6
    vcl::TImage* Buttons[MaxAnswers] = {}; // Image2 .. Image5
    vcl::TLabel* Heading = nullptr;        // Label8
    vcl::TBevel* Frame = nullptr;          // Bevel1
    vcl::TLabel* Percentage = nullptr;     // Label9
    vcl::TLabel* Grade = nullptr;          // Label10
};

class QuizWindow final : public QuizView {
public:
    explicit QuizWindow(const QuizControls& controls) : c_(controls) {}

    void SetProgress(const std::string& text) override;
    void SetQuestion(const std::string& text) override;
    void SetQuestionVisible(bool visible) override;
    void SetAnswer(int position, const std::string& text) override;
    void SetAnswerVisible(int position, bool visible) override;
    void SetButtonVisible(int position, bool visible) override;
    void ShowResultHeading() override;
    void ShowScore() override;
    void SetPercentage(const std::string& text) override;
    void SetGrade(const std::string& text, std::optional<QuizColor> color) override;

private:
    QuizControls c_;
};
