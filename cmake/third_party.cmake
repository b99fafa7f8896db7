# Imported third-party pieces: libcurl (prebuilt static), LZMA SDK and pugixml (compiled here),
# RapidJSON (headers from Debian's rapidjson-dev).

add_library(third_party_curl STATIC IMPORTED GLOBAL)
set_target_properties(third_party_curl PROPERTIES
  IMPORTED_LOCATION "${VELTRO_CACHE}/curl/lib/libcurl.a"
  INTERFACE_INCLUDE_DIRECTORIES "${VELTRO_CACHE}/curl/include"
  INTERFACE_COMPILE_DEFINITIONS CURL_STATICLIB
  INTERFACE_LINK_LIBRARIES "ws2_32;advapi32;veltro_sysdll")
# crypt32 and bcrypt are reached through veltro_sysdll's thunks (never the import table); libcurl
# loads secur32 itself from the system folder.

set(_lzma "${VELTRO_CACHE}/lzma/C")
# Our archives are made at build time with LZMA2 and no filters, so the decoder carries only what
# reads them (plus BCJ2, which the folder check names unconditionally): no PPMd, no branch or delta
# filters. An archive that uses them is refused as unsupported like any other bad archive.
add_library(third_party_lzma STATIC
  ${_lzma}/7zAlloc.c ${_lzma}/7zArcIn.c ${_lzma}/7zBuf.c ${_lzma}/7zBuf2.c ${_lzma}/7zCrc.c
  ${_lzma}/7zCrcOpt.c ${_lzma}/7zDec.c ${_lzma}/7zStream.c ${_lzma}/Bcj2.c ${_lzma}/CpuArch.c
  ${_lzma}/Lzma2Dec.c ${_lzma}/LzmaDec.c)
target_include_directories(third_party_lzma SYSTEM PUBLIC ${_lzma})
target_compile_definitions(third_party_lzma PRIVATE Z7_NO_METHODS_FILTERS _7ZIP_NO_METHODS_FILTERS)
# C code never has an exception passing through it: no unwind tables. One data section per object:
# with a section per variable, GCC gives zero-filled arrays initialised data sections that take room
# in the file (the 12 KB CRC table is filled at start-up), where one section per object leaves them
# in .bss.
target_compile_options(third_party_lzma PRIVATE -w -fno-asynchronous-unwind-tables -fno-data-sections)
# It decodes archives a user can put beside the executable: the strong stack protector (CMakeLists.txt).
target_compile_options(third_party_lzma PRIVATE -fstack-protector-strong)

add_library(third_party_pugixml STATIC "${VELTRO_CACHE}/pugixml/src/pugixml.cpp")
target_include_directories(third_party_pugixml SYSTEM PUBLIC "${VELTRO_CACHE}/pugixml/src")
# No stream or std::string interfaces and no exceptions: they pulled the whole of libstdc++'s locale and
# iostream machinery into the executable, and our callers only parse buffers. Nothing throws through
# the parser, so it needs no unwind tables either. No jump tables: GCC puts the tables of every switch
# into the object's one shared .rdata, which the parser's constants keep, and the tables' references
# then kept the XPath engine and the XML writer, which we never call (about 30 KB).
target_compile_options(third_party_pugixml PRIVATE -w -fno-exceptions -fno-asynchronous-unwind-tables -fno-jump-tables)
# It parses layouts and bundles a user can put beside the executable: the strong stack protector.
target_compile_options(third_party_pugixml PRIVATE -fstack-protector-strong)
# Layouts and bundles are walked node by node: no XPath (its remaining tables, 1.5 KB).
target_compile_definitions(third_party_pugixml PUBLIC PUGIXML_NO_STL PUGIXML_NO_EXCEPTIONS PUGIXML_NO_XPATH)

find_path(RAPIDJSON_INCLUDE rapidjson/document.h PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
add_library(third_party_rapidjson INTERFACE)
# Copy the headers so the cross compiler never searches the host's /usr/include.
file(COPY "${RAPIDJSON_INCLUDE}/rapidjson" DESTINATION "${CMAKE_BINARY_DIR}/rapidjson-include")
target_include_directories(third_party_rapidjson SYSTEM INTERFACE "${CMAKE_BINARY_DIR}/rapidjson-include")
