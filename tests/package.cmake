# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package: one version in CMakeLists.txt and debian/changelog; the
# package built from a clean copy of the sources, checked, unpacked and run;
# and installed and purged in a throw-away Debian root. The package tests run
# in the normal build only (the package makes its own build).

add_test(NAME package_version
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/package.sh version ${PROJECT_VERSION}
          ${PROJECT_SOURCE_DIR}/debian/changelog)

if(VIKTORIKS_SANITIZE OR VIKTORIKS_CORE_ONLY)
  return()
endif()

# The tools built besides viktoriks-check and viktoriks-passwd; every program
# and tool answers --version.
set(package_optional_tools "")
foreach(tool viktoriks-make viktoriks-preview)
  if(TARGET ${tool})
    list(APPEND package_optional_tools ${tool})
  endif()
endforeach()
set(package_version_programs viktoriks-lesson viktoriks-check viktoriks-passwd ${package_optional_tools})
list(JOIN package_optional_tools " " package_optional_tools)
list(JOIN package_version_programs " " package_version_programs)

set(package_dir ${CMAKE_BINARY_DIR}/package)
add_test(NAME package_build
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/package.sh build ${PROJECT_SOURCE_DIR} ${package_dir}
          ${PROJECT_VERSION} "${package_version_programs}" "${package_optional_tools}")
set_tests_properties(package_build PROPERTIES
  TIMEOUT 900
  LABELS package
  FIXTURES_SETUP viktoriks_package)

# Says whether a password opens an exit password file the installation wrote.
add_executable(viktoriks-test-password package_password.cpp)
target_link_libraries(viktoriks-test-password PRIVATE vk_runtime)

# A minimal Debian 12 to install into, made while the package builds.
add_test(NAME package_base
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/package.sh base ${CMAKE_BINARY_DIR}/package-base)
set_tests_properties(package_base PROPERTIES
  TIMEOUT 900
  LABELS package
  SKIP_RETURN_CODE 77
  FIXTURES_SETUP viktoriks_base)

add_test(NAME package_install
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/package.sh install ${package_dir}
          $<TARGET_FILE:viktoriks-test-password> ${CMAKE_BINARY_DIR}/package-base)
set_tests_properties(package_install PROPERTIES
  TIMEOUT 900
  LABELS package
  SKIP_RETURN_CODE 77
  FIXTURES_REQUIRED "viktoriks_package;viktoriks_base")

# The quiz-only session from the unpacked package, on Xvfb without a window
# manager.
add_test(NAME package_session
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/package.sh session ${package_dir})
set_tests_properties(package_session PROPERTIES
  TIMEOUT 120
  LABELS "package;x11"
  FIXTURES_REQUIRED viktoriks_package
  ENVIRONMENT "VIKTORIKS_CAPTION_TOOL=$<TARGET_FILE:viktoriks-test-caption>")

# The README's classroom commands against three throw-away roots standing in
# for three machines.
add_test(NAME package_classroom
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/package.sh classroom ${package_dir}
          $<TARGET_FILE:viktoriks-test-password> ${CMAKE_BINARY_DIR}/package-base
          ${PROJECT_SOURCE_DIR}/README.md)
set_tests_properties(package_classroom PROPERTIES
  TIMEOUT 900
  LABELS package
  SKIP_RETURN_CODE 77
  FIXTURES_REQUIRED "viktoriks_package;viktoriks_base")
