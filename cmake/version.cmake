# The installer's version has one source: the file VERSION at the top of the tree, four numbers
# ("1.0.0.1"). It becomes the version resource (app/app.rc.in) and the version line of the log
# (veltro_version.h); scripts/release.sh checks that a release tag and the built file agree with it.
file(STRINGS "${CMAKE_SOURCE_DIR}/VERSION" VELTRO_VERSION LIMIT_COUNT 1)
string(STRIP "${VELTRO_VERSION}" VELTRO_VERSION)
set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/VERSION")
if(NOT VELTRO_VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
  message(FATAL_ERROR "VERSION: \"${VELTRO_VERSION}\" is not four numbers such as 1.0.0.1")
endif()
foreach(_part ${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4})
  # Each number is one 16-bit half of the resource's FILEVERSION.
  if(_part GREATER 65535)
    message(FATAL_ERROR "VERSION: ${_part} does not fit a version resource (at most 65535)")
  endif()
endforeach()
# Build trees configured before the file existed carry the version as a cache entry; a different
# value there would be a second source.
if(DEFINED CACHE{VELTRO_VERSION})
  if(NOT "$CACHE{VELTRO_VERSION}" STREQUAL VELTRO_VERSION)
    message(FATAL_ERROR "VELTRO_VERSION=$CACHE{VELTRO_VERSION} on the command line or in the cache, but "
                        "VERSION says ${VELTRO_VERSION}: the version comes from the VERSION file only")
  endif()
  unset(VELTRO_VERSION CACHE)
endif()
string(REPLACE "." "," VELTRO_VERSION_COMMAS "${VELTRO_VERSION}")
