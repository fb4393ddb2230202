// SPDX-License-Identifier: GPL-3.0-or-later
// The ten pictures of a quiz folder, each read with the program's own decoder,
// and what the window makes of it: when the program loads it, what the pupil
// sees of it, and what a picture that does not load leaves undone. Also the
// fitted copies viktoriks-make --pictures writes.
#pragma once

#include "bankcheck.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <string>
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

// What a file named .jpg really holds when it is no JPEG: "картинка PNG",
// "пустой файл", "текстовый файл" ..., with the fix in *fix; empty for a
// JPEG (or a file of no kind known).
QString NotJpegKind(const QByteArray& head, qint64 size, QString* fix);

// The size a JPEG file's header states, read without decoding the picture.
bool JpegHeaderSize(const QByteArray& bytes, int* width, int* height);

// The picture scaled and cropped to what the window uses for that name: the
// background 588 × 375 and the letter tiles 50 × 50 filled (the middle kept),
// the corner picture within 80 × 120 with its proportions. An unknown name:
// a null image.
QImage FitPicture(const QImage& source, const char* name);

// A baseline JFIF file of the picture at the given quality.
std::string EncodeJpeg(const QImage& picture, int quality);

// The file names of a quiz folder's pictures, in the program's letter case.
const std::vector<const char*>& PictureNames();

} // namespace kit
