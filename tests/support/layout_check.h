// Checks a laid-out skinned window for what a user would see as broken: a text that does not fit
// where it is drawn, two controls of one container that overlap, a control outside its container.
// UI thread (gtest main thread).
#pragma once
#include <string>
#include <vector>

namespace fw {
class PaintManager;
}

namespace testing_support {

// One line per problem, naming the control(s) and the sizes; empty when the window looks right.
// Only controls shown now count; floating controls (logos behind the pages) may overlap others.
std::vector<std::wstring> layoutProblems(fw::PaintManager& manager);

}  // namespace testing_support
