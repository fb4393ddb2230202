// SPDX-License-Identifier: GPL-3.0-or-later
// The file names of a quiz folder as the program opens them. The program
// takes a file whose name differs only in letter case when it is the only
// one; of two or more it takes the exact name or none, and such files clash
// when the folder is copied to Windows.
#pragma once

#include "bankcheck.h"

#include <QString>
#include <vector>

namespace kit {

// "Tests.dat" and the ten pictures, in the program's letter case.
const std::vector<const char*>& QuizFileNames();

// Problems with the names in a folder: one for each quiz file whose name is
// met in more than one letter case.
std::vector<Problem> CheckNames(const QString& folder);

} // namespace kit
