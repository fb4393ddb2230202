// SPDX-License-Identifier: GPL-3.0-or-later
// Reads the caption of one of the program's title bars from a screenshot, the
// way a person reads it: the bar's pixels are compared with the title bar
// drawn with each candidate text, in the active and the inactive look.
//
//   viktoriks-test-caption SHOT.png X Y WIDTH TEXT...
//
// Prints the first candidate TEXT that the bar at (X, Y) of the screenshot
// shows, and exits 0; exits 1 when it shows none of them.
//
//   viktoriks-test-caption --prompt SHOT.png TEXT...
//
// The same for the exit dialog's prompt line, from a screenshot of the
// dialog's client area: compared with the dialog's own line drawn with each
// candidate text.
#include "platform/window/application.h"
#include "platform/window/titlebar.h"
#include "ui/Unit2.h"

#include <QApplication>
#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Pixels that differ in some channel by more than a rounding of the
// antialiasing.
int differingPixels(const QImage& a, const QImage& b) {
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > 40 || std::abs(qGreen(p) - qGreen(q)) > 40 ||
                std::abs(qBlue(p) - qBlue(q)) > 40)
                ++count;
        }
    return count;
}

QImage drawn(const QString& text, int width, bool active) {
    QWidget window;
    window.resize(width, vcl::FrameMetrics::Caption);
    vcl::TTitleBar bar(&window);
    bar.setFixedSize(width, vcl::FrameMetrics::Caption);
    bar.SetText(text);
    window.show();
    QApplication::setActiveWindow(active ? &window : nullptr);
    return bar.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QImage readable(const char* fileName) {
    QImage shot(QString::fromLocal8Bit(fileName));
    if (shot.isNull()) {
        std::fprintf(stderr, "cannot read %s\n", fileName);
        std::exit(2);
    }
    return shot;
}

// The prompt line: the label at (6, 2) over the paper, one line high.
int readPrompt(int argc, char** argv) {
    constexpr int lineHeight = 18;
    const QImage shot = readable(argv[2]);
    TForm2 dialog; // drawn only, never shown: no start-up needed
    const int width = dialog.ClientArea()->width();
    const QImage line = shot.copy(0, 0, width, lineHeight).convertToFormat(QImage::Format_RGB32);
    for (int i = 3; i < argc; ++i) {
        dialog.Label1->SetCaption(vcl::ToAnsi(QString::fromUtf8(argv[i])));
        const QImage drawn = dialog.ClientArea()
                                 ->grab(QRect(0, 0, width, lineHeight))
                                 .toImage()
                                 .convertToFormat(QImage::Format_RGB32);
        if (differingPixels(line, drawn) <= 6) {
            std::printf("%s\n", argv[i]);
            return 0;
        }
    }
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    vcl::TApplication application(argc, argv);
    application.Initialize(); // the same font substitutes as the program
    if (argc >= 4 && std::strcmp(argv[1], "--prompt") == 0) return readPrompt(argc, argv);
    if (argc < 6) {
        std::fprintf(stderr, "usage: %s SHOT.png X Y WIDTH TEXT...\n", argv[0]);
        return 2;
    }
    const QImage shot = readable(argv[1]);
    const int x = std::atoi(argv[2]), y = std::atoi(argv[3]), width = std::atoi(argv[4]);
    const QImage bar =
        shot.copy(x, y, width, vcl::FrameMetrics::Caption).convertToFormat(QImage::Format_RGB32);
    for (int i = 5; i < argc; ++i) {
        const QString text = QString::fromUtf8(argv[i]);
        for (const bool active : {true, false})
            if (differingPixels(bar, drawn(text, width, active)) <= 6) {
                std::printf("%s\n", argv[i]);
                return 0;
            }
    }
    return 1;
}
