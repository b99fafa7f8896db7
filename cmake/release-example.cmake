# The form of a release configuration (VELTRO_RELEASE_CONFIG for scripts/release.sh): a CMake
# initial-cache file. A vendor's own copy names its hosts, pages, GA4 ids and, above all, the SHA-256
# thumbprints of the certificates that sign its emulator packages; every variable and its default is
# in config/CMakeLists.txt. A release is built with it as given, so the file belongs with the
# published executable (scripts/release.sh copies it into out/release/).
#
# This example keeps the defaults (hosts under reserved example domains) and a signer thumbprint that
# no certificate has: the installer it makes talks to nobody and runs no package. CI builds it to
# check that releases are reproducible.
set(VELTRO_PACKAGE_SIGNERS "0000000000000000000000000000000000000000000000000000000000000000" CACHE STRING "")
# set(VELTRO_RESOURCE_HOST "res.vendor.example" CACHE STRING "")
# set(VELTRO_COLLECTION_HOST "collect.vendor.example" CACHE STRING "")
# set(VELTRO_GA4_ID_DEFAULT "G-XXXXXXXXXX" CACHE STRING "")
