# Tests of the Windows build under wine. Each GoogleTest program runs in a few
# shards (one wine start per shard rather than per case); all of them use the
# wine prefix of this build, which the fixture wine_prefix makes afresh at the
# start of every ctest run.
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
  set(ORBASM_WINEARCH win32)
else()
  set(ORBASM_WINEARCH win64)
endif()
# No Mono or Gecko: wineboot would offer to download them.
set(ORBASM_WINE_ENVIRONMENT
  "WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix" "WINEARCH=${ORBASM_WINEARCH}" "WINEDEBUG=-all"
  "WINEDLLOVERRIDES=mscoree,mshtml=")

add_test(NAME wine_prefix COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/wine_prefix.sh)
set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine_prefix ENVIRONMENT "${ORBASM_WINE_ENVIRONMENT}")

function(orbasm_add_gtests target)
  cmake_parse_arguments(ARG "" "PREFIX;SHARDS" "" ${ARGN})
  if(NOT ARG_SHARDS)
    set(ARG_SHARDS 1)
  endif()
  math(EXPR last "${ARG_SHARDS} - 1")
  foreach(shard RANGE ${last})
    set(name "${ARG_PREFIX}${target}.shard${shard}")
    add_test(NAME ${name} COMMAND ${target})
    set_tests_properties(${name} PROPERTIES
      FIXTURES_REQUIRED wine_prefix
      ENVIRONMENT "${ORBASM_WINE_ENVIRONMENT};GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${shard}")
  endforeach()
endfunction()
