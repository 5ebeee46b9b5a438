# Installing and packaging. On Linux, cmake --install puts orbasm, vexbind
# and orbmap in bin/ (and zxrun, where it is built: tools/CMakeLists.txt), their manual
# pages in share/man/man1/, and the README, the manual,
# the licence (as Debian's machine-readable copyright file) and the examples
# in share/doc/orbasm/; cpack -G DEB makes a Debian package of that (its
# dependencies found by dpkg-shlibdeps). A Windows build installs orbasm.exe,
# vexbind.exe and orbmap.exe side by side with a short readme for Windows users, the
# README, the manual, the licence and the examples, and cpack -G ZIP packs
# them.
include(GNUInstallDirs)

set(ORBASM_PACKAGE_VERSION 2.02)

file(GLOB ORBASM_EXAMPLES ${PROJECT_SOURCE_DIR}/examples/*.a80)

if(WIN32)
  install(TARGETS orbasm vexbind orbmap RUNTIME DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/manual.md DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
  # The Windows readme with the line ends that Notepad shows.
  file(READ ${PROJECT_SOURCE_DIR}/docs/README-Windows.txt windows_readme)
  string(REPLACE "\n" "\r\n" windows_readme "${windows_readme}")
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/README-Windows.txt "${windows_readme}")
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README-Windows.txt DESTINATION .)
  install(FILES ${ORBASM_EXAMPLES} DESTINATION examples)
else()
  install(TARGETS orbasm vexbind orbmap RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # Debian keeps manual pages compressed with gzip -9n.
  find_program(ORBASM_GZIP gzip)
  set(ORBASM_PAGES orbasm.1 vexbind.1 orbmap.1)
  if(ORBASM_HAVE_ZXRUN)
    list(APPEND ORBASM_PAGES zxrun.1)
  endif()
  foreach(page ${ORBASM_PAGES})
    set(source ${PROJECT_SOURCE_DIR}/man/${page})
    if(ORBASM_GZIP)
      set(packed ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.gz)
      add_custom_command(OUTPUT ${packed}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
        COMMAND ${ORBASM_GZIP} -9n -c ${source} > ${packed}
        DEPENDS ${source} VERBATIM)
      list(APPEND ORBASM_MAN_PAGES ${packed})
    else()
      list(APPEND ORBASM_MAN_PAGES ${source})
    endif()
  endforeach()
  add_custom_target(man_pages ALL DEPENDS ${ORBASM_MAN_PAGES})
  install(FILES ${ORBASM_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

  # The licence in Debian's machine-readable copyright format: the MIT text
  # of LICENSE below its copyright line, each line indented by a blank and
  # each empty line written as " .".
  file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE licence_lines)
  set(licence_body "")
  set(after_copyright OFF)
  foreach(line IN LISTS licence_lines)
    if(after_copyright)
      if(line STREQUAL "")
        string(APPEND licence_body " .\n")
      else()
        string(APPEND licence_body " ${line}\n")
      endif()
    elseif(line MATCHES "^Copyright ")
      set(after_copyright ON)
    endif()
  endforeach()
  string(REGEX REPLACE "^ \\.\n" "" licence_body "${licence_body}")
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/copyright
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
    "Upstream-Name: orbasm\n"
    "\n"
    "Files: *\n"
    "Copyright: 2026 the Orbasm developers\n"
    "License: Expat\n"
    "${licence_body}")
  set(doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/orbasm)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/manual.md
                ${CMAKE_CURRENT_BINARY_DIR}/copyright DESTINATION ${doc_dir})
  install(FILES ${ORBASM_EXAMPLES} DESTINATION ${doc_dir}/examples)
endif()

set(CPACK_PACKAGE_NAME orbasm)
set(CPACK_PACKAGE_VERSION ${ORBASM_PACKAGE_VERSION})
set(CPACK_PACKAGE_VENDOR "Orbasm developers")
set(CPACK_PACKAGE_CONTACT "Orbasm developers <orbasm@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Z80 cross-assembler and level-map linker for ZX Spectrum development")
set(CPACK_PACKAGE_DESCRIPTION
  "orbasm is a two-pass Z80 cross-assembler for the ZX Spectrum 128 (listing, binary, HoBeta, TAP, page blocks, .z80 snapshots, global labels); vexbind checks level maps and links them into a library; orbmap writes the address map that debuggers read.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY orbasm)
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION devel)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)
