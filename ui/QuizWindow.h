// SPDX-License-Identifier: GPL-3.0-or-later
// The quiz shown on the main window's controls.
#pragma once

#include "platform/window/controls.h"
#include "quiz/bank.h"
#include "quiz/view.h"

#include <array>
#include <optional>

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
    explicit QuizWindow(const QuizControls& controls);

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

    // While a Step lives, the quiz's changes of the question's, the answers'
    // and the letter buttons' visibility are only noted; when it ends (also
    // by an error), each of these controls takes the last value asked for,
    // and only a control whose visibility then differs is touched. A question
    // that hides answers 3 and 4 and shows them again leaves them alone: every
    // real change of a widget's visibility costs enter and leave events and,
    // on X, a query of the pointer.
    class [[nodiscard]] Step {
    public:
        explicit Step(QuizWindow& window);
        ~Step();
        Step(const Step&) = delete;
        Step& operator=(const Step&) = delete;

    private:
        QuizWindow& window_;
    };

private:
    // The controls whose visibility the quiz sets: the question, then the
    // answers and then the buttons of positions 1 .. MaxAnswers.
    static constexpr int Shown = 1 + 2 * MaxAnswers;
    void setVisible(int which, bool visible);
    void endStep();

    QuizControls c_;
    std::array<vcl::TControl*, Shown> shown_{};
    std::array<std::optional<bool>, Shown> wanted_{};
    int steps_ = 0; // Steps alive
};
