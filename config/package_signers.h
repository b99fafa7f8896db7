// The accepted signers of the emulator's installer packages, set at build time
// (VELTRO_PACKAGE_SIGNERS); a build without any must be configured to allow it. Any thread; the test
// override is set before any download or install starts.
#pragma once
#include <string>

#include "utility/authenticode_rules.h"

namespace packagesigners {

// The policy of this build (or of the last override), parsed once.
const utility::authenticode::SignerPolicy& policy();

// The list this build was configured with (VELTRO_PACKAGE_SIGNERS), whatever override is in place.
const char* builtInSigners();

// Replaces the policy with the one of `text` ("AB12..;CD34..", empty: check off). For tests.
void overrideForTest(const std::string& text);

}  // namespace packagesigners
