// SPDX-License-Identifier: GPL-3.0-or-later
// Reads the caption of one of the program's title bars from a screenshot, the
// way a person reads it: the bar's pixels are compared with the title bar
// drawn with each candidate text, in the active and the inactive look.
//
//   viktoriks-test-caption SHOT.png X Y WIDTH TEXT...
//
// Prints the first candidate TEXT that the bar at (X, Y) of the screenshot
// shows, and exits 0; exits 1 when it shows none of them.
#include "platform/application.h"
#include "platform/titlebar.h"

#include <QApplication>
#include <QImage>
#include <cstdio>
#include <cstdlib>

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

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    vcl::TApplication application(argc, argv);
    application.Initialize(); // the same font substitutes as the program
    if (argc < 6) {
        std::fprintf(stderr, "usage: %s SHOT.png X Y WIDTH TEXT...\n", argv[0]);
        return 2;
    }
    const QImage shot(QString::fromLocal8Bit(argv[1]));
    const int x = std::atoi(argv[2]), y = std::atoi(argv[3]), width = std::atoi(argv[4]);
    if (shot.isNull()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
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
