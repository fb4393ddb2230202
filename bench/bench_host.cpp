// The processes the performance runner measures: the quiz program started the
// way app/main.cpp starts it, and a bare Qt window as the floor it is compared
// with. Each prints "ready <peak resident kB>" on stdout once its first window
// has been painted, then does what its mode asks and exits.
//
//   bench_host quiz|floor start          exit after the first paint
//   bench_host quiz|floor answer N       N press/release pairs on the first
//                                        answer tile (the floor: a label that
//                                        swaps two pictures); prints the
//                                        median press and release times in ms
//   bench_host quiz|floor idle SECONDS   stay idle with the clock ticking;
//                                        prints the CPU time used meanwhile
//   bench_host quiz|floor xprobe N PROBE on an X display: runs PROBE (the
//                                        XTest probe) on the first answer
//                                        tile for N presses and prints what
//                                        it measured
//   bench_host quiz shots RIGHT DIR      saves every question of the bank in
//                                        the file's order (DIR/q<n>.png) and
//                                        the result screen (DIR/result.png)
//                                        after answering each question right
//                                        (RIGHT 1) or wrong (RIGHT 0): for
//                                        comparing screens before and after a
//                                        change
//
// The quiz mode runs in the current folder (Tests.dat and the pictures); the
// floor reads "Aa.jpg" and "Ap.jpg" from there.
#include "platform/application.h"
#include "platform/secret.h"
#include "platform/text.h"
#include "quiz/bank.h"
#include "quiz/flow.h"
#include "ui/StartUp.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

#include <QApplication>
#include <QDateTime>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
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

void idleLoop(int seconds) {
    const double before = cpuMs();
    QTimer::singleShot(seconds * 1000, [before] {
        std::printf("cpu %.3f\n", cpuMs() - before);
        std::fflush(stdout);
        _exit(0);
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
    if (mode == "idle") return idleLoop(arg);
    if (mode == "xprobe") return probe(tile, arg);
    fail("unknown mode");
}

int runQuiz(int argc, char** argv, const std::string& mode, int arg) {
    // As app/main.cpp does it.
    vcl::TApplication application(argc, argv);
    PrepareApplication();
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
    return vcl::Application->Run();
}

// A plain Qt program of the same kind: one fixed window with a picture label
// and a text label, a clock in its title that ticks every second.
int runFloor(int argc, char** argv, const std::string& mode, int arg) {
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

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) fail("usage: bench_host quiz|floor start|answer N|idle SECONDS");
    const std::string kind = argv[1], mode = argv[2];
    const int arg = argc > 3 ? std::atoi(argv[3]) : 0;
    if (argc > 4) extraArg = argv[4];
    if (kind == "quiz") return runQuiz(argc, argv, mode, arg);
    if (kind == "floor") return runFloor(argc, argv, mode, arg);
    fail("unknown kind");
}
