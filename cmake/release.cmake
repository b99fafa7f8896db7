# A release build (-DVELTRO_RELEASE=ON, made by scripts/release.sh): the file a vendor ships. Its bytes
# depend on the commit, the configuration and the toolchain only, not on the folder it is built in or
# the time it is built at, so that anyone can rebuild a published executable and compare.
if(NOT CMAKE_BUILD_TYPE STREQUAL "MinSizeRel")
  message(FATAL_ERROR "VELTRO_RELEASE: a release is built as MinSizeRel, not ${CMAKE_BUILD_TYPE}")
endif()

# The time of the commit (SOURCE_DATE_EPOCH) stands for "now" wherever a tool writes a time.
set(VELTRO_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}" CACHE STRING
    "Seconds since 1970 written as the build time: the commit's time (scripts/release.sh sets it)")
if(NOT VELTRO_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  message(FATAL_ERROR "VELTRO_RELEASE: -DVELTRO_SOURCE_DATE_EPOCH=<seconds> (or SOURCE_DATE_EPOCH) is needed")
endif()
# The PE header's link time: ld takes it from SOURCE_DATE_EPOCH when set, and the header checksum,
# computed over the whole file, then follows from the bytes alone.
set(_epoch_env ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${VELTRO_SOURCE_DATE_EPOCH})
set(CMAKE_C_LINKER_LAUNCHER ${_epoch_env})
set(CMAKE_CXX_LINKER_LAUNCHER ${_epoch_env})

# No build path in anything the compiler writes (__FILE__, assertion texts, debug records): the source
# tree, the build tree and the third-party cache get fixed names.
# A later option wins where two match: the build and cache folders may lie inside the source tree.
foreach(_pair "${CMAKE_SOURCE_DIR}=/veltro" "${CMAKE_BINARY_DIR}=/veltro-build" "${VELTRO_CACHE}=/veltro-deps")
  string(REPLACE "=" ";" _parts "${_pair}")
  list(GET _parts 0 _from)
  list(GET _parts 1 _to)
  # The folder as named and, when a link leads to it, as it really is.
  get_filename_component(_real "${_from}" REALPATH)
  foreach(_path IN LISTS _from _real)
    add_compile_options(-ffile-prefix-map=${_path}=${_to})
  endforeach()
endforeach()
