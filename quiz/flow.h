// SPDX-License-Identifier: GPL-3.0-or-later
// The course of a quiz: questions one after another, each with its answers in
// a randomly rotated order, the count of right answers, and at the end the
// percentage and the grade.
//
// The routines keep their state in Quiz and put what they show through the
// QuizView the main window binds once it is built (BindQuizView).
#pragma once

#include "platform/runtime/onebased.h"
#include "quiz/bank.h"
#include "quiz/view.h"

#include <cstdint>
#include <functional>
#include <optional>

// The one quiz of the program: the bank and the course through it. All zero,
// empty or false at program start.
struct QuizState : TestBank {
    std::uint8_t QuestionNo = 0;  // the question shown next (k + 1 while k is shown)
    std::uint8_t AnswerCount = 0; // answers of the question being prepared
    vcl::Array<std::uint8_t, 1, MaxAnswers> AnswerOrder; // answer shown at each position
    std::uint8_t RightCount = 0;
    bool TestFinished = false;
    QuizView* View = nullptr; // where the quiz shows
    // Told of every answer counted, before the quiz moves on (the journal).
    std::function<void(int position, bool right)> OnAnswer;
};

extern QuizState Quiz;

// Back to the state at program start, every field at once (the bank emptied,
// its file closed, no view bound).
void ResetQuiz();

void BindQuizView(QuizView* view);

// Reads "Tests.dat" and starts the quiz with question 1 on the window.
void LoadTests();
// QuestionNo := 1, RightCount := 0, PrepareQuestion(1).
void StartQuiz();
// True once a quiz has been started (the bank loaded).
bool QuizStarted();

void PrepareQuestion(std::uint8_t n);
void NextQuestion();
void ShowQuestion(std::uint8_t n);
void ShowResult();

// Whether the answer shown at a position (1..MaxAnswers) is the right one.
bool IsRightAnswer(int position);
// Counts an answer given at a position; true when it was the right one.
bool CountAnswer(int position);

// Rounded percentage of right answers (0 for an empty bank).
int Percentage(int right, int count);

inline constexpr QuizColor GradeGreen = 0x008000, GradeBlue = 0x0000FF, GradeRed = 0xFF0000;

// One grade of the school scale and the percentages that earn it: from
// LowestPercent up to the next band's lowest percent, the last one to 100.
struct GradeBand {
    int LowestPercent;
    const char* Caption;            // UTF-8 as written; shown in Windows-1251
    std::optional<QuizColor> Color; // none: the percentage and grade keep the layout's red
};

// The grades, lowest band first, the first one from 0. The teacher's guide
// lists the same table; a test holds the two together.
inline constexpr GradeBand GradeBands[] = {
    {0, "\"2\" - неудовлетворительно", std::nullopt},
    {50, "\"3\" - удовлетворительно", GradeGreen},
    {75, "\"4\" - хорошо", GradeBlue},
    {95, "\"5\" - отлично", GradeRed},
};

// The band a percentage (0 .. 100) falls in.
const GradeBand& GradeFor(int percent);
