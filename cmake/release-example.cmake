# The form of a release configuration (VELTRO_RELEASE_CONFIG for scripts/release.sh): a CMake
# initial-cache file with what may be published: the vendor's name, hosts, pages, GA4 measurement ids
# and, above all, the SHA-256 thumbprints of the certificates that sign its emulator packages; every
# variable and its default is in config/CMakeLists.txt. scripts/release.sh copies it into
# out/release/, so that anyone can rebuild the published executable (scripts/release.sh --verify).
#
# The secrets (the GA4 API secrets VELTRO_GA4_SECRET_*, the upload signature prefix
# VELTRO_UPLOAD_SIGN_PREFIX) never go in here: they live in a second file of the same form that the
# vendor keeps (VELTRO_RELEASE_SECRETS), which is never copied into the release; a configuration that
# sets one is refused.
#
# This example keeps the defaults (hosts and pages under reserved example domains, placeholder GA4 ids
# and secrets) and a signer thumbprint that no certificate has: the installer it makes talks to nobody
# and runs no package. It says it is an example, which is what lets a release keep placeholders (a
# real configuration with one is refused) and what requires every host to be a reserved name. CI builds
# it to check that releases are reproducible.
set(VELTRO_RELEASE_EXAMPLE ON CACHE BOOL "")
set(VELTRO_PACKAGE_SIGNERS "0000000000000000000000000000000000000000000000000000000000000000" CACHE STRING "")
set(VELTRO_COMPANY_NAME "Example Vendor" CACHE STRING "")
set(VELTRO_COPYRIGHT "Copyright (C) Example Vendor" CACHE STRING "")
# set(VELTRO_RESOURCE_HOST "res.vendor.example" CACHE STRING "")
# set(VELTRO_COLLECTION_HOST "collect.vendor.example" CACHE STRING "")
# set(VELTRO_GA4_HOST "www.google-analytics.com" CACHE STRING "")
# set(VELTRO_GA4_ID_DEFAULT "G-XXXXXXXXXX" CACHE STRING "")
