// SPDX-License-Identifier: GPL-3.0-or-later
// The processes the performance runner measures: the quiz program started the
// way app/main.cpp starts it, and the floors it is compared with: a plain Qt
// program that shows and does what the quiz window shows and does ("floor"),
// and a bare window with a picture label and a text label under a title the
// window manager draws ("bare"). Each prints "ready <peak resident kB>" on
// stdout once its first window has been painted, then does what its mode asks
// and exits.
//
//   bench_host KIND start                exit after the first paint
//   bench_host KIND answer N             N press/release pairs on the first
//                                        answer tile; prints the median press
//                                        and release times in ms
//   bench_host KIND idle SECONDS SETTLE  stay idle with the clock ticking:
//                                        SETTLE seconds after the first
//                                        paint, then SECONDS more; prints the
//                                        CPU time of each ("settle", "cpu")
//   bench_host KIND xprobe N PROBE       on an X display: runs PROBE (the
//                                        XTest probe) on the first answer
//                                        tile for N presses and prints what
//                                        it measured
//   bench_host quiz|floor|plain loader N FILE
//                                        reads the bank FILE N times, with
//                                        the program's loader, with
//                                        std::getline, or as plain blocks
//                                        appended to one string; prints the
//                                        median time of one read in
//                                        microseconds
//   bench_host quiz shots RIGHT DIR      saves every question of the bank in
//                                        the file's order (DIR/q<n>.png), then
//                                        answers each question right (RIGHT 1)
//                                        or wrong (RIGHT 0) and saves every
//                                        question so reached (DIR/a<n>.png,
//                                        the mark beside it) and the result
//                                        screen (DIR/result.png): for comparing
//                                        screens before and after a change
//
// KIND is quiz, floor or bare. Every kind runs in the current folder
// (Tests.dat and the pictures).
#include "platform/runtime/clock.h"
#include "platform/runtime/secret.h"
#include "platform/runtime/text.h"
#include "platform/window/application.h"
#include "platform/window/display.h"
#include "platform/window/signals.h"
#include "platform/window/stoprequest.h"
#include "quiz/bank.h"
#include "quiz/flow.h"
#include "ui/StartUp.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

#include <QApplication>
#include <QDateTime>
#include <QImage>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QStringDecoder>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

long peakResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

double cpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto ms = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "bench_host: %s\n", what);
    std::fflush(stderr);
    _exit(2);
}

// Calls `then` once, after the event that first paints `window` has been
// handled completely (the backing store is flushed within that event).
class FirstPaint : public QObject {
public:
    FirstPaint(QWidget* window, std::function<void()> then)
        : window_(window), then_(std::move(then)) {
        window_->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (object == window_ && event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            QTimer::singleShot(0, then_);
        }
        return false;
    }

private:
    QWidget* window_;
    std::function<void()> then_;
    bool seen_ = false;
};

void ready() {
    std::printf("ready %ld\n", peakResidentKb());
    std::fflush(stdout);
}

// Every posted event, including the repaint requests, handled now.
void settle() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void mouse(QWidget* target, QEvent::Type type) {
    const QPointF at(10, 10);
    QMouseEvent event(
        type, at, target->mapTo(target->window(), at), target->mapToGlobal(at), Qt::LeftButton,
        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

// Times `count` press/release pairs on `target`; `more` says whether another
// pair can still be given.
void answerLoop(QWidget* target, int count, const std::function<bool()>& more) {
    std::vector<double> press, release;
    settle();
    for (int i = 0; i < count && more(); ++i) {
        const auto t0 = Clock::now();
        mouse(target, QEvent::MouseButtonPress);
        settle();
        const auto t1 = Clock::now();
        mouse(target, QEvent::MouseButtonRelease);
        settle();
        const auto t2 = Clock::now();
        press.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        release.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    }
    if (press.empty()) fail("no answer could be given");
    std::printf("press %.4f\nrelease %.4f\n", median(press), median(release));
}

// The settling time takes in what follows the first paint (other windows
// that appear meanwhile, the window manager's first look at the window); the
// steady time after it is what an idle window costs.
void idleLoop(int seconds, int settle) {
    const double start = cpuMs();
    QTimer::singleShot(settle * 1000, [start, seconds] {
        const double steady = cpuMs();
        QTimer::singleShot(seconds * 1000, [start, steady] {
            std::printf("settle %.3f\ncpu %.3f\n", steady - start, cpuMs() - steady);
            std::fflush(stdout);
            _exit(0);
        });
    });
}

std::string extraArg; // the folder of the screens, or the probe

void shots(bool right) {
    auto save = [](const std::string& name) {
        settle();
        if (!Form1->grab().save(QString::fromStdString(extraArg + "/" + name)))
            fail("cannot save a screenshot");
    };
    for (int n = 1; n <= Quiz.QuestionCount; ++n) {
        for (int k = 1; k <= 4; ++k)
            Quiz.AnswerOrder[k] = static_cast<std::uint8_t>(k);
        ShowQuestion(static_cast<std::uint8_t>(n));
        save("q" + std::to_string(n) + ".png");
    }
    Quiz.QuestionNo = 1; // back to question 1, as at the start
    PrepareQuestion(1);
    vcl::TImage* tiles[] = {Form1->Image2, Form1->Image3, Form1->Image4, Form1->Image5};
    while (!Quiz.TestFinished) {
        int k = 1;
        while (k < Quiz.AnswerCount && (Quiz.AnswerOrder[k] == 1) != right)
            ++k;
        mouse(tiles[k - 1], QEvent::MouseButtonPress);
        mouse(tiles[k - 1], QEvent::MouseButtonRelease);
        if (!Quiz.TestFinished) save("a" + std::to_string(Quiz.QuestionNo - 1) + ".png");
    }
    save("result.png");
}

// The probe works on the screen while this process goes on handling events.
void probe(QWidget* tile, int count) {
    const QRect r(tile->mapTo(tile->window(), QPoint(0, 0)), tile->size());
    auto* process = new QProcess(qApp);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QObject::connect(process, &QProcess::finished, [process](int code, QProcess::ExitStatus) {
        std::fputs(process->readAllStandardOutput().constData(), stdout);
        std::fflush(stdout);
        _exit(code == 0 ? 0 : 2);
    });
    process->start(QString::fromStdString(extraArg),
                   {QString::number(tile->window()->winId()), QString::number(r.x()),
                    QString::number(r.y()), QString::number(r.width()), QString::number(r.height()),
                    QString::number(count)});
}

void afterReady(const std::string& mode, int arg, QWidget* tile,
                const std::function<bool()>& more) {
    ready();
    if (mode == "shots") {
        shots(arg != 0);
        _exit(0);
    }
    if (mode == "start") _exit(0);
    if (mode == "answer") {
        answerLoop(tile, arg, more);
        std::fflush(stdout);
        _exit(0);
    }
    if (mode == "idle") return idleLoop(arg, std::atoi(extraArg.c_str()));
    if (mode == "xprobe") return probe(tile, arg);
    fail("unknown mode");
}

// A clock for saving screens: timers that never tick (the title's clock
// stands, a mark stays until the next answer) and a time of day that goes on
// by a fixed step at every look, so that the answers' rotations and every
// screen come out the same in every run.
class StandingClock : public vcl::Clock {
public:
    std::uint32_t MillisecondsSinceMidnightUtc() override { return now_ += 7919; }
    std::unique_ptr<vcl::TimerSource> CreateTimerSource(std::function<void()>) override {
        struct Still : vcl::TimerSource {
            void Start(int) override {}
            void Stop() override {}
        };
        return std::make_unique<Still>();
    }

private:
    std::uint32_t now_ = 8u * 3600 * 1000;
};

int runQuiz(int argc, char** argv, const std::string& mode, int arg) {
    static StandingClock standing;
    if (mode == "shots") vcl::SetClock(&standing);
    // As app/main.cpp does it. On X the quiz takes its own display first (the
    // pupil's display settings dropped, the X server asked whether it
    // answers); offscreen there is none to take.
    if (qgetenv("QT_QPA_PLATFORM") == "xcb" && !vcl::TakeQuizDisplay()) fail("no X display");
    vcl::TApplication application(argc, argv);
    PrepareApplication();
    vcl::TerminationSignals terminationSignals;
    terminationSignals.OnSignal = [](int) {
        if (Form1) Form1->close();
    };
    vcl::StopRequests stopRequests;
    stopRequests.OnStop = [] {};
    ExitPassword = vcl::PasswordSetting::Load(vcl::ExitPasswordFile());
    // The first paint happens while Form1 is being created: watch every
    // widget's first paint and pick Form1's.
    struct Watch : QObject {
        std::string mode;
        int arg = 0;
        bool done = false;
        bool eventFilter(QObject* object, QEvent* event) override {
            if (!done && event->type() == QEvent::Paint && Form1 && object == Form1) {
                done = true;
                QTimer::singleShot(0, [this] {
                    if (Form1->Label7->Caption() == vcl::Ansi("Вопрос"))
                        fail("the first question was not on the window");
                    afterReady(mode, arg, Form1->Image2, [] { return Form1->Image2->Visible(); });
                });
            }
            return false;
        }
    } watch;
    watch.mode = mode;
    watch.arg = arg;
    qApp->installEventFilter(&watch);
    StartUp();
    // Asked before the first paint, as the program asks it; shown (in an
    // error box) only on a Wayland desktop that cannot keep the quiz on top.
    if (!vcl::SessionWarning().empty()) fail("the session warning would cover the window");
    return vcl::Application->Run();
}

// The old floor, kept for comparison: a bare fixed window with a picture
// label and a text label, a clock in the title the window manager draws.
int runBare(int argc, char** argv, const std::string& mode, int arg) {
    QApplication app(argc, argv);
    QWidget window;
    window.setFixedSize(580, 372);
    window.setWindowTitle(QStringLiteral("Floor"));
    auto* tile = new QLabel(&window);
    tile->setGeometry(17, 104, 50, 50);
    tile->setPixmap(QPixmap::fromImage(QImage(QStringLiteral("Ap.jpg"))));
    auto* text = new QLabel(QStringLiteral("Вопрос"), &window);
    text->setGeometry(17, 40, 464, 57);
    text->setWordWrap(true);
    struct Swap : QObject {
        QLabel* tile;
        bool eventFilter(QObject* object, QEvent* event) override {
            if (object != tile) return false;
            if (event->type() == QEvent::MouseButtonPress)
                tile->setPixmap(QPixmap::fromImage(QImage(QStringLiteral("Aa.jpg"))));
            else if (event->type() == QEvent::MouseButtonRelease)
                tile->setPixmap(QPixmap::fromImage(QImage(QStringLiteral("Ap.jpg"))));
            return false;
        }
    } swap;
    swap.tile = tile;
    tile->installEventFilter(&swap);
    QTimer clock;
    int seconds = 0;
    QObject::connect(&clock, &QTimer::timeout, [&] {
        ++seconds;
        window.setWindowTitle(QStringLiteral("Floor %1:%2").arg(seconds / 60).arg(seconds % 60));
    });
    clock.start(1000);
    FirstPaint watch(&window, [&] { afterReady(mode, arg, tile, [] { return true; }); });
    window.show();
    return app.exec();
}

// --- the fair floor ------------------------------------------------------------

// The caption bar of the floor: a gradient and the caption, painted whole at
// every repaint.
class FloorBar : public QWidget {
public:
    explicit FloorBar(QWidget* parent) : QWidget(parent) {
        QFont font(QStringLiteral("Tahoma"));
        font.setPixelSize(11);
        font.setBold(true);
        setFont(font);
    }
    void setText(const QString& text) {
        text_ = text;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QLinearGradient fill(0, 0, width(), 0);
        fill.setColorAt(0, QColor(0x00, 0x00, 0x80));
        fill.setColorAt(1, QColor(0x10, 0x84, 0xD0));
        painter.fillRect(rect(), fill);
        painter.setPen(Qt::white);
        painter.drawText(rect().adjusted(3, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text_);
    }

private:
    QString text_;
};

// A question bank read with std::getline: the first line is the number of
// questions, then blocks of question, number of answers, answers and a
// separator line.
struct FloorQuestion {
    std::string text;
    int count = 0;
    std::string answers[4];
};

std::vector<FloorQuestion> readFloorBank(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    auto next = [&in, &line]() -> std::string& {
        if (!std::getline(in, line)) fail("the floor cannot read the bank");
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return line;
    };
    const int count = std::stoi(next());
    std::vector<FloorQuestion> bank(static_cast<std::size_t>(count));
    for (FloorQuestion& q : bank) {
        q.text = next();
        q.count = std::stoi(next());
        for (int k = 0; k < q.count; ++k)
            q.answers[k] = next();
        next();
    }
    return bank;
}

QString fromCp1251(const std::string& text) {
    static QStringDecoder decoder("windows-1251");
    return decoder.decode(
        QByteArray::fromRawData(text.data(), static_cast<qsizetype>(text.size())));
}

QLabel* floorLabel(QWidget* parent, const QRect& at, const char* family, int pixels, bool bold,
                   const QColor& color, bool wrap) {
    auto* label = new QLabel(parent);
    label->setGeometry(at);
    label->setWordWrap(wrap);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont font{QString::fromLatin1(family)};
    font.setPixelSize(pixels);
    font.setBold(bold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

QPixmap decoded(const char* file) {
    return QPixmap::fromImage(QImage(QString::fromLatin1(file)));
}

// A plain Qt program that shows what the quiz window shows and does at an
// answer what the quiz does, written the obvious way: a frameless window
// with its own caption bar and clock, the background and corner pictures,
// the question and four word-wrapped answers with their letter tiles, the
// counter and the mark. Pressing tile A decodes its pressed look; releasing
// it shows the mark, puts the next question's texts on the window, shows or
// hides positions 3 and 4 and decodes the released look.
int runFloor(int argc, char** argv, const std::string& mode, int arg) {
    QApplication app(argc, argv);
    QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
    window.setFixedSize(586, 396);
    window.setWindowTitle(QStringLiteral("Floor"));
    auto* bar = new FloorBar(&window);
    bar->setGeometry(3, 3, 580, 18);
    auto* client = new QWidget(&window);
    client->setGeometry(3, 21, 580, 372);
    auto* background = new QLabel(client);
    background->setGeometry(-3, -1, 588, 375);
    auto* corner = new QLabel(client);
    corner->setGeometry(492, 6, 80, 120);
    corner->setScaledContents(true);
    auto* counter =
        floorLabel(client, {185, 11, 200, 20}, "MS Sans Serif", 16, true, Qt::blue, false);
    auto* mark = new QLabel(client);
    mark->setGeometry(97, 8, 58, 23);
    mark->setPixmap(decoded(":/assets/MarkRight.jpg"));
    mark->hide();
    auto* question =
        floorLabel(client, {17, 40, 464, 57}, "Arial", 16, true, QColor(0x80, 0x00, 0x80), true);
    const int tops[] = {104, 171, 240, 306};
    const char* released[] = {"Ap.jpg", "bp.jpg", "Cp.jpg", "Dp.jpg"};
    QLabel* tiles[4];
    QLabel* answers[4];
    for (int k = 0; k < 4; ++k) {
        tiles[k] = new QLabel(client);
        tiles[k]->setGeometry(17, tops[k], 50, 50);
        tiles[k]->setPixmap(decoded(released[k]));
        tiles[k]->setCursor(Qt::PointingHandCursor);
        answers[k] = floorLabel(client, {82, tops[k] + 3, 390, 40}, "MS Sans Serif", 16, true,
                                QColor(0x00, 0x80, 0x80), true);
    }
    auto* exit = new QPushButton(QStringLiteral("Выход"), client);
    exit->setGeometry(475, 341, 94, 19);

    std::vector<FloorQuestion> bank = readFloorBank("Tests.dat");
    std::size_t shown = 0;
    auto show = [&](std::size_t n) {
        const FloorQuestion& q = bank[n];
        question->setText(fromCp1251(q.text));
        for (int k = 0; k < 4; ++k) {
            if (k < q.count) answers[k]->setText(fromCp1251(q.answers[k]));
            answers[k]->setVisible(k < q.count);
            tiles[k]->setVisible(k < q.count);
        }
        counter->setText(QStringLiteral("Вопрос %1 из %2").arg(n + 1).arg(bank.size()));
    };
    show(0);
    QTimer markTimer;
    markTimer.setSingleShot(true);
    markTimer.setInterval(700);
    QObject::connect(&markTimer, &QTimer::timeout, mark, &QLabel::hide);
    struct Answer : QObject {
        std::function<void()> press, release;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::MouseButtonPress) press();
            if (event->type() == QEvent::MouseButtonRelease) release();
            return false;
        }
    } answer;
    answer.press = [&] { tiles[0]->setPixmap(decoded("Aa.jpg")); };
    answer.release = [&] {
        mark->show();
        if (!markTimer.isActive()) markTimer.start();
        shown = (shown + 1) % bank.size();
        show(shown);
        tiles[0]->setPixmap(decoded("Ap.jpg"));
    };
    tiles[0]->installEventFilter(&answer);
    const QString title = QStringLiteral("Викторикс") + QString(101, QChar(' '));
    bar->setText(title);
    QTimer clock;
    int seconds = 0;
    QObject::connect(&clock, &QTimer::timeout, [&] {
        ++seconds;
        bar->setText(title + QStringLiteral("%1:%2")
                                 .arg(seconds / 60, 2, 10, QChar('0'))
                                 .arg(seconds % 60, 2, 10, QChar('0')));
    });
    clock.start(1000);
    // The pictures of the activation, as the quiz loads them.
    background->setPixmap(decoded("Backgrnd.jpg"));
    corner->setPixmap(decoded("12.jpg"));
    FirstPaint watch(&window, [&] { afterReady(mode, arg, tiles[0], [] { return true; }); });
    window.show();
    return app.exec();
}

// --- the loader ------------------------------------------------------------------

// Reads the bank FILE `rounds` times and prints the median time of one read
// in microseconds: with the program's loader, or with std::getline into the
// same strings.
int runLoader(const std::string& kind, const char* file, int rounds) {
    std::vector<double> times;
    TestBank bank;
    for (int i = 0; i < rounds; ++i) {
        const auto t0 = Clock::now();
        if (kind == "quiz") {
            ClearTests(bank);
            ReadTests(bank, file);
        } else if (kind == "plain") {
            // The file's bytes appended to one string in blocks of 256 KiB by
            // plain system calls: what reading it costs the machine itself.
            std::string text;
            static std::vector<char> block(std::size_t{256} << 10);
            const int fd = ::open(file, O_RDONLY | O_CLOEXEC);
            if (fd < 0) fail("cannot open the bank");
            for (ssize_t n = 0; (n = ::read(fd, block.data(), block.size())) > 0;)
                text.append(block.data(), static_cast<std::size_t>(n));
            ::close(fd);
            if (text.empty()) fail("nothing read");
        } else {
            const std::vector<FloorQuestion> read = readFloorBank(file);
            if (read.empty() || read.front().text.empty()) fail("nothing read");
        }
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    ClearTests(bank);
    std::printf("read %.3f\n", median(times));
    return 0;
}
} // namespace

int main(int argc, char** argv) {
    if (argc < 3) fail("usage: bench_host quiz|floor start|answer N|idle SECONDS SETTLE");
    const std::string kind = argv[1], mode = argv[2];
    const int arg = argc > 3 ? std::atoi(argv[3]) : 0;
    if (argc > 4) extraArg = argv[4];
    if (mode == "loader") {
        if (argc < 5) fail("usage: bench_host quiz|floor|plain loader ROUNDS FILE");
        return runLoader(kind, argv[4], arg);
    }
    if (kind == "quiz") return runQuiz(argc, argv, mode, arg);
    if (kind == "floor") return runFloor(argc, argv, mode, arg);
    if (kind == "bare") return runBare(argc, argv, mode, arg);
    fail("unknown kind");
}
