// SPDX-License-Identifier: GPL-3.0-or-later
#include "window_fixture.h"

#include "platform/runtime/text.h"
#include "ui/StartUp.h"

#include <QDir>
#include <QFile>
#include <QTimer>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Gives each window test a private folder holding the demo pictures and a bank of four questions,
// makes it the current directory, and drives the program there through simulated mouse and
// keyboard input. SetUp installs the test's clock and an error sink that gathers reports in
// errors, but does not start the program: a test may first damage the folder, then call
// StartProgram. TearDown ends the program before it takes the clock and sink away. The forms and
// Quiz are globals, so EndProgram must reset them between tests.
const char* defaultBank = "4\r\n"
                          "Какого цвета снег?\r\n2\r\nБелого\r\nЧёрного\r\n\r\n"
                          "Сколько ног у паука?\r\n3\r\nВосемь\r\nШесть\r\nДесять\r\n\r\n"
                          "Столица России?\r\n4\r\nМосква\r\nКиев\r\nМинск\r\nРига\r\n\r\n"
                          "Вода кипит при 100 градусах?\r\n2\r\nДа\r\nНет\r\n\r\n";

} // namespace

void WindowTest::SetUp() {
    ASSERT_TRUE(dir_.isValid());
    for (const auto& entry : fs::directory_iterator(DEMO_DIR))
        if (entry.path().extension() == ".jpg")
            fs::copy_file(entry.path(), FolderPath() / entry.path().filename());
    WriteBank(defaultBank);
    // Recorded only once the folder is valid; while it is empty, TearDown has no directory to go
    // back to.
    previousDir_ = QDir::currentPath().toStdString();
    ASSERT_TRUE(QDir::setCurrent(dir_.path()));

    vcl::SetClock(&clock);
    // In milliseconds: 8 * 3600 * 1000 = 28,800,000, eight in the morning.
    clock.SetTimeOfDay(8 * 3600 * 1000);
    vcl::Application->SetErrorSink(
        [this](const vcl::AnsiString& text) { errors.push_back(U(text)); });
}

void WindowTest::TearDown() {
    EndProgram();
    ExitPassword = vcl::PasswordSetting::Default();
    vcl::Application->SetErrorSink(nullptr);
    vcl::SetClock(nullptr);
    if (!previousDir_.empty()) {
        EXPECT_TRUE(QDir::setCurrent(QString::fromStdString(previousDir_)));
    }
}

std::filesystem::path WindowTest::FolderPath() const {
    return QDir(dir_.path()).filesystemPath();
}

void WindowTest::WriteBank(const std::string& utf8) {
    WriteFile("Tests.dat", vcl::Ansi(utf8));
}

// Writes the bytes unchanged, replacing an existing file. A failed ASSERT_TRUE leaves only this
// function, so the calling test runs on, marked as failed.
void WindowTest::WriteFile(const std::string& name, const std::string& bytes) {
    QFile file(QString::fromStdString(Folder() + "/" + name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// A file that is already gone is no error here: fs::remove then just returns false.
void WindowTest::RemoveFile(const std::string& name) {
    fs::remove(FolderPath() / name);
}

void WindowTest::CopyDemoFile(const std::string& demoName, const std::string& asName) {
    fs::copy_file(fs::path(DEMO_DIR) / demoName, FolderPath() / asName,
                  fs::copy_options::overwrite_existing);
}

void WindowTest::EndProgram() {
    // An end that took effect told every event loop to quit, and Qt keeps
    // that until an application loop runs: a later modal box would close at
    // once. One short application loop clears it.
    const bool ended = vcl::Application->Terminated();
    vcl::Application->FreeForms();
    Form1 = nullptr;
    Form2 = nullptr;
    ResetQuiz();
    if (ended) {
        // Queued rather than called directly, because exit() has no effect before exec() has
        // started its loop.
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }
}

void WindowTest::StartProgram() {
    StartUp();
}

// Strips the title and its 101 spaces, leaving text such as "00:05". Before the first tick the
// caption lacks that padding, so the whole caption comes back in brackets and a failed comparison
// shows it.
std::string WindowTest::ClockText() {
    const std::string caption = U(Form1->Caption());
    const std::string title = "Викторикс" + std::string(101, ' ');
    if (caption.rfind(title, 0) != 0) return "(caption: " + caption + ")";
    return caption.substr(title.size());
}

void WindowTest::Click(QWidget* w, Qt::MouseButton b) {
    QTest::mouseClick(w, b);
}

void WindowTest::Press(QWidget* w, Qt::MouseButton b, QPoint at) {
    QTest::mousePress(w, b, {}, at);
}

void WindowTest::Release(QWidget* w, Qt::MouseButton b, QPoint at) {
    QTest::mouseRelease(w, b, {}, at);
}

void WindowTest::DoubleClick(QWidget* w) {
    // As the window system delivers one: press, release, double-click press,
    // release.
    QTest::mousePress(w, Qt::LeftButton);
    QTest::mouseRelease(w, Qt::LeftButton);
    QTest::mouseDClick(w, Qt::LeftButton);
    QTest::mouseRelease(w, Qt::LeftButton);
}

void WindowTest::Key(QWidget* w, Qt::Key key) {
    QTest::keyClick(w, key);
}

void WindowTest::Type(QWidget* w, const QString& text) {
    QTest::keyClicks(w, text);
}

// Compares each pair of visible children once. Image1 is left out as the background the others lie
// on.
void WindowTest::ExpectNoOverlap() {
    std::vector<QWidget*> shown;
    for (QObject* child : Form1->ClientArea()->children())
        if (auto* w = qobject_cast<QWidget*>(child); w && w->isVisible() && w != Form1->Image1)
            shown.push_back(w);
    for (std::size_t i = 0; i < shown.size(); ++i)
        for (std::size_t j = i + 1; j < shown.size(); ++j) {
            // Label9 lies inside Bevel1. The test relies on Bevel1 coming before Label9 among the
            // children.
            if (shown[i] == Form1->Bevel1 && shown[j] == Form1->Label9)
                EXPECT_TRUE(shown[i]->geometry().contains(shown[j]->geometry()));
            else
                EXPECT_FALSE(shown[i]->geometry().intersects(shown[j]->geometry()))
                    << shown[i]->objectName().toStdString() << " and "
                    << shown[j]->objectName().toStdString();
        }
}

std::string WindowTest::CaptionOf(const char* label) {
    return U(Find<vcl::TLabel>(Form1, label)->Caption());
}

int WindowTest::RightPosition() {
    for (int k = 1; k <= Quiz.AnswerCount; ++k)
        if (IsRightAnswer(k)) return k;
    // Positions count from 1, so 0 means no right answer; Answer stops on it.
    return 0;
}

void WindowTest::Answer(bool right) {
    const int k = RightPosition();
    ASSERT_GE(k, 1);
    // A wrong answer is the next position, wrapping round: with four answers, 2 gives 3 and 4
    // gives 1. It needs at least two answers, since with one the result is 1 again.
    const int position = right ? k : (k % Quiz.AnswerCount) + 1;
    const char* buttons[] = {"Image2", "Image3", "Image4", "Image5"};
    Click(Find<vcl::TImage>(Form1, buttons[position - 1]));
}
