// The program's quiz window, built offscreen by the tools: texts measured on
// its own labels, and its screens drawn as the pupil sees them.
#pragma once

#include "bankcheck.h"

#include <QImage>
#include <QRect>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TForm1;
namespace vcl {
class TLabel;
}

namespace kit {

// Chooses Qt's offscreen platform unless one is chosen already. Call before
// the application object is made.
void ChooseOffscreen();

// Whether a text fits a label of fixed size as that label lays it out: its
// font, width and word wrap (FitInLabel).
Fit MeasureLabel(vcl::TLabel* label, const std::string& ansiText);

// The question label (Label7) and the answer labels (Label3 .. Label6) of a
// quiz window of its own, never shown. Needs the application object. A text
// met again (the same start, the same place) is answered from memory.
class WindowMeasure {
public:
    WindowMeasure();
    ~WindowMeasure();
    Fit operator()(Place place, const std::string& ansiText) const;

private:
    std::unique_ptr<TForm1> window_;
    mutable std::map<std::pair<Place, std::string>, Fit> known_;
};

// The quiz window started as the program starts it, in the current folder:
// the bank read by the program's own show handler, the pictures by its
// activation handler. Errors the program would show are collected.
class QuizScreens {
public:
    QuizScreens();
    ~QuizScreens();
    QuizScreens(const QuizScreens&) = delete;
    QuizScreens& operator=(const QuizScreens&) = delete;

    const std::vector<std::string>& Errors() const { return errors_; } // UTF-8
    int Questions() const;

    // Question n (1-based) with its answers at positions 1.. in file order
    // rotated by `rotation` (0: file order, the right answer at A).
    QImage Question(int n, int rotation = 0);
    // The result screen for `right` right answers.
    QImage Result(int right);

    // Where the question and each shown answer stand on the window, and
    // whether their texts fit there.
    struct Text {
        QRect rect;
        bool fits = true;
        int position = 0; // 0: the question; 1 .. 4: the answer at letter A .. D
    };
    std::vector<Text> Texts() const;

private:
    QImage grab();
    std::vector<std::string> errors_;
};

} // namespace kit
