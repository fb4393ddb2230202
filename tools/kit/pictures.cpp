// SPDX-License-Identifier: GPL-3.0-or-later
#include "pictures.h"

#include "cli.h"
#include "platform/errors.h"
#include "platform/jpeg.h"
#include "platform/text.h"

namespace kit {

namespace {

struct Picture {
    const char* name;
    const char* when;  // when the program loads it
    int letter;        // 0: always; 3 or 4: only with questions of that many answers
    int width, height; // the size it should have, 0: any
};

// clang-format off
const Picture pictures[] = {
    {"12.jpg", "при запуске программы и при каждом возврате из окна пароля", 0, 0, 0},
    {"Backgrnd.jpg", "при запуске программы и при каждом возврате из окна пароля", 0, 580, 372},
    {"Aa.jpg", "при каждом нажатии буквы A", 0, 50, 50},
    {"Ap.jpg", "при каждом отпускании буквы A", 0, 50, 50},
    {"ba.jpg", "при каждом нажатии буквы B", 0, 50, 50},
    {"bp.jpg", "при каждом отпускании буквы B", 0, 50, 50},
    {"Ca.jpg", "при каждом нажатии буквы C", 3, 50, 50},
    {"Cp.jpg", "при каждом отпускании буквы C", 3, 50, 50},
    {"Da.jpg", "при каждом нажатии буквы D", 4, 50, 50},
    {"Dp.jpg", "при каждом отпускании буквы D", 4, 50, 50},
};
// clang-format on

} // namespace

std::vector<PictureCheck> CheckPictures(int answersMost) {
    std::vector<PictureCheck> out;
    for (const Picture& p : pictures) {
        PictureCheck c;
        c.name = p.name;
        c.used = answersMost >= p.letter;
        try {
            const QImage image = vcl::LoadJpegFile(p.name);
            c.ok = true;
            c.width = image.width();
            c.height = image.height();
        } catch (const std::exception& e) {
            c.error = vcl::FromAnsi(vcl::ErrorReportText(e.what()));
        }
        if (!c.ok) {
            c.severity = c.used ? Severity::Error : Severity::Note;
            c.message = c.used ? u8("программа покажет ошибку «%1» %2").arg(c.error, u8(p.when))
                               : u8("нет или не читается («%1»), но с этим банком не нужна: "
                                    "ни в одном вопросе нет столько ответов")
                                     .arg(c.error);
        } else if (p.width && p.name[0] == 'B' && (c.width < p.width || c.height < p.height)) {
            c.severity = Severity::Fault;
            c.message = u8("%1 × %2 точек — меньше окна (580 × 372): по краям ученик увидит "
                           "серые поля")
                            .arg(c.width)
                            .arg(c.height);
        } else if (p.width && p.name[0] != 'B' && (c.width != p.width || c.height != p.height)) {
            c.severity = Severity::Fault;
            c.message = u8("%1 × %2 точек, а кнопка с буквой — 50 × 50: картинка нажатой или "
                           "отпущенной кнопки будет другого размера, чем сама кнопка")
                            .arg(c.width)
                            .arg(c.height);
        } else {
            c.message = u8("%1 × %2 точек, читается").arg(c.width).arg(c.height);
        }
        out.push_back(c);
    }
    return out;
}

} // namespace kit
