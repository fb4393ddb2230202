// SPDX-License-Identifier: GPL-3.0-or-later
// The file names of a quiz folder as the program opens them, letter case
// included: files whose names differ from them only in letter case are not
// found by the program, and two such files clash when the folder is copied
// to Windows.
#pragma once

#include "bankcheck.h"

#include <QString>
#include <vector>

namespace kit {

// "Tests.dat" and the ten pictures, in the program's letter case.
const std::vector<const char*>& QuizFileNames();

// Problems with the names in a folder: one for each quiz file that is met
// only in another letter case, or in more than one.
std::vector<Problem> CheckNames(const QString& folder);

} // namespace kit
