# A signed stand-in program for the package authenticity tests, made at build time by
# tools/sign_fixture.sh with the build tree's test signer (<build>/test-signer, the one that
# -DVELTRO_TEST_SIGNER=ON makes the installer trust): <build>/tests/fixtures/signed_tool.exe,
# signer.der and signer.sha256, and signed_package.exe (the same program grown past the usable
# package size, same signer).
# Without openssl or osslsigncode on the build machine the files are not made and the tests that
# need them skip.
find_program(VELTRO_OPENSSL openssl)
find_program(VELTRO_OSSLSIGNCODE osslsigncode)
if(VELTRO_OPENSSL AND VELTRO_OSSLSIGNCODE AND TARGET fixture_zozorede AND TARGET fixture_padded_tool)
  set(_signed_dir "${CMAKE_BINARY_DIR}/tests/fixtures")
  add_custom_command(
    OUTPUT "${_signed_dir}/signed_tool.exe" "${_signed_dir}/signer.der" "${_signed_dir}/signer.sha256"
           "${_signed_dir}/signed_package.exe"
    COMMAND "${CMAKE_SOURCE_DIR}/tools/sign_fixture.sh" "$<TARGET_FILE:fixture_zozorede>"
            "${_signed_dir}/signed_tool.exe" "${_signed_dir}/signer.der" "${_signed_dir}/signer.sha256"
            "${CMAKE_BINARY_DIR}/test-signer"
            "$<TARGET_FILE:fixture_padded_tool>" "${_signed_dir}/signed_package.exe"
    DEPENDS fixture_zozorede fixture_padded_tool "${CMAKE_SOURCE_DIR}/tools/sign_fixture.sh"
            "${CMAKE_SOURCE_DIR}/tools/make_test_signer.sh"
    COMMENT "Signing the authenticity test fixture"
    VERBATIM)
  add_custom_target(veltro_signed_fixture DEPENDS "${_signed_dir}/signed_tool.exe")
  # Every suite that runs the stand-in programs may use the signed one too.
  if(TARGET veltro_fixtures)
    add_dependencies(veltro_fixtures veltro_signed_fixture)
  endif()
  if(TARGET unit_authenticode)
    add_dependencies(unit_authenticode veltro_signed_fixture)
  endif()
else()
  message(STATUS "openssl or osslsigncode missing: the signed authenticity fixture is not built")
endif()
