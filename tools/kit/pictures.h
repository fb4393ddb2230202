// SPDX-License-Identifier: GPL-3.0-or-later
// The ten pictures of a quiz folder, each read with the program's own decoder,
// and when the program would load it.
#pragma once

#include "bankcheck.h"

#include <QString>
#include <vector>

namespace kit {

struct PictureCheck {
    const char* name; // as the program opens it: "12.jpg", "ba.jpg" ...
    bool ok = false;
    bool used = true; // the program loads it with this bank
    int width = 0, height = 0;
    QString error;   // the program's message, "" when it loads
    QString message; // Russian: what happens and when
    Severity severity = Severity::Note;
};

// Checks the pictures in the current folder. answersMost: the most answers of
// any question (2 to 4); the letters C and D are pressed only with 3 and 4.
std::vector<PictureCheck> CheckPictures(int answersMost);

} // namespace kit
