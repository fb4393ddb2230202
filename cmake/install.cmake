# What `cmake --install` and the Debian package put on the machine, with the
# GNUInstallDirs paths: the programs (installed next to their targets), the
# launcher of the menu entry, the menu entry and its icons, the AppStream
# description, the demo quiz, the teacher's guide and the manual pages in
# English and Russian.
# Included after tools/, so that a tool's manual page is installed exactly
# when the tool is built.

set(VIKTORIKS_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
# The folder of the administrator's settings: beside the exit password file.
get_filename_component(VIKTORIKS_SETTINGS_DIR "${VIKTORIKS_SETTINGS_FILE}" DIRECTORY)

# Manual pages: NAME SECTION [TARGET]; a page with a target is installed only
# when that program is built.
set(viktoriks_man_pages
  "viktoriks-check 1 viktoriks-check"
  "viktoriks-make 1 viktoriks-make"
  "viktoriks-preview 1 viktoriks-preview"
  "viktoriks-passwd 8 viktoriks-passwd"
  "viktoriks-results 1 viktoriks-results")
if(NOT VIKTORIKS_CORE_ONLY)
  list(APPEND viktoriks_man_pages "viktoriks 1 viktoriks" "viktoriks-lesson 1")
endif()
foreach(entry IN LISTS viktoriks_man_pages)
  separate_arguments(entry UNIX_COMMAND "${entry}")
  list(GET entry 0 page)
  list(GET entry 1 section)
  list(LENGTH entry fields)
  if(fields GREATER 2)
    list(GET entry 2 target)
    if(NOT TARGET ${target})
      continue()
    endif()
  endif()
  foreach(lang en ru)
    configure_file(${VIKTORIKS_PACKAGING_DIR}/man/${lang}/${page}.${section}
                   ${CMAKE_BINARY_DIR}/man/${lang}/${page}.${section} @ONLY)
    if(lang STREQUAL en)
      set(man_dir ${CMAKE_INSTALL_MANDIR}/man${section})
    else()
      set(man_dir ${CMAKE_INSTALL_MANDIR}/${lang}/man${section})
    endif()
    install(FILES ${CMAKE_BINARY_DIR}/man/${lang}/${page}.${section} DESTINATION ${man_dir})
  endforeach()
endforeach()

if(VIKTORIKS_CORE_ONLY)
  return()
endif()

# The launcher the menu entry starts: the program in the lesson's folder. It
# finds the program and the demo quiz relative to its own place.
file(RELATIVE_PATH VIKTORIKS_DEMO_FROM_BINDIR ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_DATADIR}/viktoriks/demo)
configure_file(${VIKTORIKS_PACKAGING_DIR}/viktoriks-lesson.in ${CMAKE_BINARY_DIR}/viktoriks-lesson @ONLY)
install(PROGRAMS ${CMAKE_BINARY_DIR}/viktoriks-lesson DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES ${VIKTORIKS_PACKAGING_DIR}/viktoriks.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${VIKTORIKS_PACKAGING_DIR}/ru.viktoriks.Viktoriks.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The icon in the menus' sizes, drawn at build time by the asset generator.
set(icon_sizes 32 48 64 128 256)
set(icon_dir ${CMAKE_BINARY_DIR}/icons)
set(icon_files ${icon_dir}/viktoriks.svg)
foreach(size IN LISTS icon_sizes)
  list(APPEND icon_files ${icon_dir}/viktoriks-${size}.png)
endforeach()
add_custom_command(OUTPUT ${icon_files}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
          $<TARGET_FILE:viktoriks-make-assets> --icons ${icon_dir}
  DEPENDS viktoriks-make-assets
  COMMENT "Drawing the menu icons")
add_custom_target(viktoriks-icons ALL DEPENDS ${icon_files})
foreach(size IN LISTS icon_sizes)
  install(FILES ${icon_dir}/viktoriks-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME viktoriks.png)
endforeach()
install(FILES ${icon_dir}/viktoriks.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The teacher's guide, beside the package's other documents.
install(FILES ${PROJECT_SOURCE_DIR}/docs/guide.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The demo quiz: the question bank and its ten pictures.
file(GLOB demo_files ${PROJECT_SOURCE_DIR}/examples/demo/Tests.dat ${PROJECT_SOURCE_DIR}/examples/demo/*.jpg)
install(FILES ${demo_files} DESTINATION ${CMAKE_INSTALL_DATADIR}/viktoriks/demo)
