// The framework reads skin files and texts only through the installed fw::SkinSource: an override
// wins over the embedded copy, "@id" texts come from the source, a path outside the skin is never
// asked for, and with no source there is nothing to load and texts stay as written.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/memory_skin.h"
#include "ui/framework/container.h"
#include "ui/framework/controls.h"
#include "ui/framework/layout_loader.h"
#include "ui/framework/skin_source.h"

namespace {

using testing_support::InstalledSource;
using testing_support::MemorySkin;

const char kMain[] =
    "<Window size=\"200,100\"><VerticalLayout>"
    "<Label name=\"greeting\" text=\"@greet\"/><Include source=\"part.xml\"/>"
    "<Include source=\"..\\outside.xml\"/><Include source=\"C:\\outside.xml\"/>"
    "</VerticalLayout></Window>";

}  // namespace

TEST(SkinSource, FilesAndTextsComeFromTheInstalledSource) {
  MemorySkin skin;
  skin.embedded[L"main.xml"] = kMain;
  skin.embedded[L"part.xml"] = "<Label name=\"embedded\"/>";
  skin.overrides[L"part.xml"] = "<Label name=\"override\"/>";
  skin.texts[L"@greet"] = L"Hello";
  InstalledSource installed(&skin);

  fw::LayoutResult r = fw::loadLayout(L"", L"main.xml", nullptr);
  ASSERT_NE(nullptr, r.root);
  fw::Control* greeting = r.root->findByName(L"greeting");
  ASSERT_NE(nullptr, greeting);
  EXPECT_EQ(L"Hello", greeting->displayText());
  EXPECT_NE(nullptr, r.root->findByName(L"override"));
  EXPECT_EQ(nullptr, r.root->findByName(L"embedded"));
  EXPECT_EQ(2, r.errors);  // the two includes outside the skin
  for (const std::wstring& name : skin.asked) EXPECT_EQ(std::wstring::npos, name.find(L"outside")) << name;
  delete r.root;
}

TEST(SkinSource, WithoutASourceNothingLoadsAndTextsStayAsWritten) {
  InstalledSource installed(nullptr);
  fw::LayoutResult r = fw::loadLayout(L"", L"main.xml", nullptr);
  EXPECT_EQ(nullptr, r.root);
  fw::Label label;
  label.setText(L"@greet");
  EXPECT_EQ(L"@greet", label.displayText());
}

TEST(SkinSource, SkinPathsStayInsideTheSkin) {
  const struct {
    const wchar_t* path;
    bool inside;
  } cases[] = {{L"common/a.png", true}, {L"a..b\\c.xml", true},  {L"..\\a.xml", false}, {L"a/../../b", false},
               {L"\\a.xml", false},     {L"/a.xml", false},      {L"C:\\a.xml", false}, {L"", false}};
  for (const auto& c : cases) EXPECT_EQ(c.inside, fw::isSkinRelativePath(c.path)) << c.path;
}
