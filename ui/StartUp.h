// SPDX-License-Identifier: GPL-3.0-or-later
// The quiz program's start-up, the one sequence that the program, its tests,
// the preview tool and the benchmarks all run.
#pragma once

// The application object made ready as the quiz has it: the font
// substitutes, the title "Викторикс" (task-bar entry and error boxes) and the
// icon. Harmless to call again.
void PrepareApplication();

// The start-up: the application prepared, then the main window created,
// which shows it (the bank read and question 1 on it before it appears, the
// pictures loaded as it is activated), and last the exit dialog, hidden. Needs
// the application object; errors of the show and activation handlers are
// reported on the way, as everywhere.
void StartUp();
