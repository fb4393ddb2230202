# SPDX-License-Identifier: GPL-3.0-or-later
# What a pupil's program could do to the quiz window on Windows, and the quiz
# as a real window under Wine on an Xvfb display of its own: the attacks, the
# exit dialog, a wrong password and the right one (screenshots in winshots/).
add_executable(viktoriks-attack wine/attack.cpp)
if(CMAKE_CROSSCOMPILING AND NOT VIKTORIKS_CORE_ONLY)
  add_test(NAME wine_window
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/wine/window.sh $<TARGET_FILE:viktoriks>
      ${PROJECT_SOURCE_DIR}/examples/demo $<TARGET_FILE:viktoriks-attack>
      ${CMAKE_CURRENT_BINARY_DIR}/winshots)
  set_tests_properties(wine_window PROPERTIES TIMEOUT 180)
endif()
