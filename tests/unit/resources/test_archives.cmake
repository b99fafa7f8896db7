# Small 7z archives for unit_resources, made with the 7z command line at build time and placed next
# to the test executable (folder "resources_fixtures"). Included from skin/CMakeLists.txt.
set(_fx_src "${CMAKE_BINARY_DIR}/resources_fixture_src")
set(_fx_out "${CMAKE_BINARY_DIR}/tests/resources_fixtures")
file(MAKE_DIRECTORY "${_fx_src}/tree/dir/sub" "${_fx_src}/tree/emptydir" "${_fx_out}")
file(WRITE "${_fx_src}/tree/a.txt" "first file FIRSTFILE-CONTENT\n")
file(WRITE "${_fx_src}/tree/dir/sub/b.txt" "second file SECONDFILE-CONTENT 0123456789\n")
file(WRITE "${_fx_src}/tree/empty.txt" "")
set(_fx_archives "${_fx_out}/good_lzma2.7z" "${_fx_out}/good_store.7z")
add_custom_command(OUTPUT ${_fx_archives}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${_fx_archives}
  COMMAND ${SEVENZIP} a -t7z -m0=LZMA2 -mx=9 -bd -bso0 "${_fx_out}/good_lzma2.7z" a.txt dir empty.txt emptydir
  COMMAND ${SEVENZIP} a -t7z -m0=Copy -ms=off -bd -bso0 "${_fx_out}/good_store.7z" a.txt dir empty.txt emptydir
  WORKING_DIRECTORY "${_fx_src}/tree"
  COMMENT "Test archives for unit_resources")
add_custom_target(resources_test_archives DEPENDS ${_fx_archives})
# unit_resources is defined later (tests/); attach the dependency once every directory is read.
function(_veltro_attach_test_archives)
  if(TARGET unit_resources)
    add_dependencies(unit_resources resources_test_archives)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL _veltro_attach_test_archives)
