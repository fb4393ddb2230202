# SPDX-License-Identifier: GPL-3.0-or-later
# What a pupil's program could do to the quiz window on Windows
# (tests/wine/window.sh runs it against the quiz under Wine).
add_executable(viktoriks-attack wine/attack.cpp)
