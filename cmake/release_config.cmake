# Checks the split of a release configuration and describes it (scripts/release.sh runs it):
#   cmake -DPUBLIC=release-config.cmake [-DSECRETS=secrets.cmake] -DOUT=facts.txt -P cmake/release_config.cmake
#
# PUBLIC is what may be published beside the executable (VELTRO_RELEASE_CONFIG); SECRETS is what the
# vendor keeps (VELTRO_RELEASE_SECRETS): the GA4 API secrets and the upload signature prefix, which the
# installer sends to the vendor's services. A published file that sets a secret, or a secrets file that
# sets anything else (a value the published configuration would then not show, so that nobody could
# rebuild the release from it), is refused. OUT receives "example=ON|OFF" and "secrets=N SHA-256", the
# count of the secret values and a digest of them (so that a rebuild can tell the vendor's file from
# another without the values being published), or "secrets=none".
cmake_minimum_required(VERSION 3.20)
set(_secret "^VELTRO_(GA4_SECRET_[A-Z]+|UPLOAD_SIGN_PREFIX)$")

# The VELTRO_ variables a file sets, in cache or plain, read in a scope of its own.
function(_veltro_variables_of file out)
  get_cmake_property(_before VARIABLES)
  get_cmake_property(_before_cache CACHE_VARIABLES)
  include("${file}")
  get_cmake_property(_after VARIABLES)
  get_cmake_property(_after_cache CACHE_VARIABLES)
  set(_set "")
  foreach(_name IN LISTS _after _after_cache)
    if(_name MATCHES "^VELTRO_" AND NOT _name IN_LIST _before AND NOT _name IN_LIST _before_cache)
      list(APPEND _set "${_name}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES _set)
  list(SORT _set)
  set(${out} "${_set}" PARENT_SCOPE)
  foreach(_name IN LISTS _set)
    if(DEFINED CACHE{${_name}})
      set(_value_${_name} "$CACHE{${_name}}" PARENT_SCOPE)
    else()
      set(_value_${_name} "${${_name}}" PARENT_SCOPE)
    endif()
  endforeach()
endfunction()

if(NOT PUBLIC OR NOT OUT)
  message(FATAL_ERROR "usage: cmake -DPUBLIC=file [-DSECRETS=file] -DOUT=file -P release_config.cmake")
endif()
_veltro_variables_of("${PUBLIC}" _public)
foreach(_name IN LISTS _public)
  if(_name MATCHES "${_secret}")
    message(FATAL_ERROR "${PUBLIC} sets ${_name}, a secret: it belongs in the file the vendor keeps "
                        "(VELTRO_RELEASE_SECRETS), never in the configuration published with the release")
  endif()
endforeach()
set(_example OFF)
if(_value_VELTRO_RELEASE_EXAMPLE)
  set(_example ON)
endif()

# The secrets file is read as if alone: what the published file set is forgotten first.
foreach(_name IN LISTS _public)
  unset(${_name} CACHE)
  unset(${_name})
endforeach()

set(_secrets_line "secrets=none")
if(SECRETS)
  _veltro_variables_of("${SECRETS}" _kept)
  set(_digest_text "")
  foreach(_name IN LISTS _kept)
    if(NOT _name MATCHES "${_secret}")
      message(FATAL_ERROR "${SECRETS} sets ${_name}, which is not a secret: put it in the published "
                          "configuration (VELTRO_RELEASE_CONFIG), or nobody could rebuild the release")
    endif()
    string(APPEND _digest_text "${_name}=${_value_${_name}}\n")
  endforeach()
  list(LENGTH _kept _count)
  if(_count EQUAL 0)
    message(FATAL_ERROR "${SECRETS} sets no secret (VELTRO_GA4_SECRET_*, VELTRO_UPLOAD_SIGN_PREFIX)")
  endif()
  string(SHA256 _digest "${_digest_text}")
  set(_secrets_line "secrets=${_count} ${_digest}")
endif()
file(WRITE "${OUT}" "example=${_example}\n${_secrets_line}\n")
