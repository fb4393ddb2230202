// The course of a quiz: questions one after another, each with its answers in
// a randomly rotated order, the count of right answers, and at the end the
// percentage and the grade.
//
// The routines act on the main window's controls, which the window hands over
// once it is built (BindQuizControls).
#pragma once

#include "platform/controls.h"
#include "platform/onebased.h"
#include "quiz/bank.h"

#include <QColor>
#include <cstdint>

extern std::uint8_t QuestionNo;  // the question shown next (k + 1 while k is shown)
extern std::uint8_t AnswerCount; // answers of the question being prepared
extern vcl::Array<std::uint8_t, 1, 4> AnswerOrder; // answer shown at each position
extern std::uint8_t RightCount;
extern bool TestFinished;

// The controls of the main window that the quiz sets.
struct QuizControls {
    vcl::TLabel* Progress = nullptr;   // Label2
    vcl::TLabel* Question = nullptr;   // Label7
    vcl::TLabel* Answers[4] = {};      // Label3 .. Label6
    vcl::TImage* Buttons[4] = {};      // Image2 .. Image5
    vcl::TLabel* Heading = nullptr;    // Label8
    vcl::TBevel* Frame = nullptr;      // Bevel1
    vcl::TLabel* Percentage = nullptr; // Label9
    vcl::TLabel* Grade = nullptr;      // Label10
};
void BindQuizControls(const QuizControls& controls);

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

// Rounded percentage of right answers (0 for an empty bank).
int Percentage(int right, int count);

struct GradeBand {
    const char* Caption; // UTF-8 as written; shown in Windows-1251
    bool ChangesColor;
    QColor Color;
};
GradeBand GradeFor(int percent);

// Back to the state at program start. For tests that run several quizzes.
void ResetQuiz();
