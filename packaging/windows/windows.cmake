# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows layout: the programs at the top of the folder, Qt's DLLs and
# plugins beside them (scripts/windows.sh gathers those), the demo quiz and
# the teacher's guide.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/demo DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/docs/guide.md DESTINATION .)
