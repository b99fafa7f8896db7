# Small 7z archives for unit_resources, made with the 7z command line at build time and placed next
# to the test executable (folder "resources_fixtures"). Included from fonts/CMakeLists.txt (after the
# fonts archive is defined).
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

# Embedded resources for the start-up tests: a small skin archive as "ZIPRES" 129 and the real fonts
# archive as "ZIPRES" 130 of unit_resources.exe.
file(MAKE_DIRECTORY "${_fx_src}/skin/language")
file(WRITE "${_fx_src}/skin/multi_language.tsv"
  "Code\tlanguage_code\tzh_CN\ten_US\nLanguage\tlanguage_name\tcn\ten\nLabel\tMsgBox_error\tcn-error\tError\n")
file(WRITE "${_fx_src}/skin/language/downloader_en.xml"
  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<StringBundle ver=\"100\"><String id=\"sure\">Sure</String></StringBundle>\n")
set(_fx_skin "${_fx_out}/skin_fixture.7z")
add_custom_command(OUTPUT "${_fx_skin}"
  COMMAND ${CMAKE_COMMAND} -E rm -f "${_fx_skin}"
  COMMAND ${SEVENZIP} a -t7z -m0=LZMA2 -bd -bso0 "${_fx_skin}" multi_language.tsv language
  WORKING_DIRECTORY "${_fx_src}/skin"
  COMMENT "Skin fixture for unit_resources")
add_custom_target(resources_test_skin DEPENDS "${_fx_skin}")
set(_fx_rc "${CMAKE_BINARY_DIR}/resources_fixture.rc")
file(WRITE "${_fx_rc}" "129 ZIPRES \"${_fx_skin}\"\n130 ZIPRES \"${VELTRO_FONTS_ARCHIVE}\"\n")
function(_veltro_attach_test_resources)
  get_property(rc GLOBAL PROPERTY VELTRO_TEST_RESOURCES_RC)
  get_property(depends GLOBAL PROPERTY VELTRO_TEST_RESOURCES_DEPENDS)
  if(TARGET unit_resources)
    target_sources(unit_resources PRIVATE "${rc}")
    set_source_files_properties("${rc}" TARGET_DIRECTORY unit_resources PROPERTIES OBJECT_DEPENDS "${depends}")
    add_dependencies(unit_resources resources_test_skin veltro_fonts_archive)
  endif()
endfunction()
# Deferred calls see the variables of the top directory only: hand the values over as properties.
set_property(GLOBAL PROPERTY VELTRO_TEST_RESOURCES_RC "${_fx_rc}")
set_property(GLOBAL PROPERTY VELTRO_TEST_RESOURCES_DEPENDS "${_fx_skin};${VELTRO_FONTS_ARCHIVE}")
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL _veltro_attach_test_resources)
