#include "window_fixture.h"
#include <QApplication>
#include <cstdio>

TEST_F(WindowTest, Probe) {
    StartProgram();
    auto pr = [](const char* what) {
        std::printf("%s: F1 %d,%d %dx%d geom %d,%d  F2 %d,%d %dx%d vis %d focusW=%s active=%s last=%s\n", what,
            Form1->Left(), Form1->Top(), Form1->Width(), Form1->Height(), Form1->geometry().x(), Form1->geometry().y(),
            Form2->Left(), Form2->Top(), Form2->Width(), Form2->Height(), Form2->Visible(),
            QApplication::focusWidget() ? qPrintable(QApplication::focusWidget()->objectName()) : "-",
            QApplication::activeWindow() ? qPrintable(QApplication::activeWindow()->objectName()) : "-",
            vcl::TForm::LastFocused() ? qPrintable(vcl::TForm::LastFocused()->objectName()) : "-");
    };
    pr("start");
    QApplication::processEvents();
    pr("settled");
    Click(Form1->SpeedButton3);
    pr("exit clicked");
    QApplication::processEvents();
    pr("settled");
    Key(Form2->MaskEdit1, Qt::Key_Escape);
    pr("esc");
    QApplication::processEvents();
    pr("settled");
    QCloseEvent e; QApplication::sendEvent(Form1, &e);
    pr("close");
    QApplication::processEvents();
    pr("settled");
    Form1->activateWindow();
    QApplication::processEvents();
    pr("activated F1");
    std::printf("clock %d\n", ClockSeconds);
}
