// SPDX-License-Identifier: GPL-3.0-or-later
// Drives the program's windows on the offscreen platform. Each test gets a
// fresh quiz folder as the current directory, a clock that only the test moves
// forward, and the error reports recorded instead of shown in boxes.
#pragma once

#include "fakes/manual_clock.h"
#include "platform/runtime/text.h"
#include "platform/window/application.h"
#include "platform/window/controls.h"
#include "quiz/flow.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

// A control of a window found by its name; a missing one fails the test.
template <class T = QWidget> T* Find(const QWidget* form, const char* name) {
    T* control = form ? form->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    if (!control) throw std::runtime_error(std::string("no control ") + name);
    return control;
}
// A control of the main window found by its name.
template <class T = QWidget> T* Find(const char* name) {
    return Find<T>(Form1, name);
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The quiz folder: the demo pictures and, unless a test writes another,
    // a four-question bank (counts 2, 3, 4, 2).
    // The test's folder (UTF-8), and as a path.
    std::string Folder() const { return dir_.path().toStdString(); }
    std::filesystem::path FolderPath() const;
    // Writes "Tests.dat" from UTF-8 text, converted to Windows-1251 byte by
    // byte as the program reads it; line ends as given.
    void WriteBank(const std::string& utf8);
    void WriteFile(const std::string& name, const std::string& bytes);
    void RemoveFile(const std::string& name);
    void CopyDemoFile(const std::string& demoName, const std::string& asName);

    // Start-up as the program does it: both windows created, the main one
    // shown (its show and activation handlers run on the way).
    void StartProgram();
    // Both windows gone and the quiz back at its start, as before StartProgram.
    void EndProgram();

    // Texts recorded by the standard error report (UTF-8).
    std::vector<std::string> errors;
    vcl::ManualClock clock;

    // UTF-8 view of a Windows-1251 text.
    static std::string U(const std::string& ansi) { return vcl::FromAnsi(ansi).toStdString(); }
    // The window caption's part after the 101 blanks of the title text.
    static std::string ClockText();

    // The caption of a label of the main window, UTF-8.
    static std::string CaptionOf(const char* label);

    // Mouse on a control, at its centre unless a point is given.
    static void Click(QWidget* w, Qt::MouseButton b = Qt::LeftButton);
    static void Press(QWidget* w, Qt::MouseButton b = Qt::LeftButton, QPoint at = QPoint());
    static void Release(QWidget* w, Qt::MouseButton b = Qt::LeftButton, QPoint at = QPoint());
    static void DoubleClick(QWidget* w);
    static void Key(QWidget* w, Qt::Key key);
    static void Type(QWidget* w, const QString& text);

    // Visible controls of the main window do not overlap, except those drawn
    // over the background and the percentage inside its frame.
    static void ExpectNoOverlap();

    // The answer position (1..4) that holds the right answer now.
    static int RightPosition();
    // Answers the current question: right or wrong.
    void Answer(bool right);

private:
    QTemporaryDir dir_;
    std::string previousDir_;
};
