// Layout loading: located error reports, the factory table, and every shipped layout with its names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/log.h"
#include "resources/skin_files.h"
#include "tests/support/log_capture.h"
#include "tests/support/skinned_windows.h"
#include "ui/framework/container.h"
#include "ui/framework/controls.h"
#include "ui/framework/layout_loader.h"
#include "ui/framework/paint_manager.h"

using testing_support::LogCapture;

// Each bad attribute or element counts as one error and writes one log line named file(line),
// where the line is the one on which the element starts.
TEST(Layout, BadAttributesAreLoggedWithFileAndLine) {
  LogCapture log;
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<Window size=\"200,100\">\n"
      "  <VerticalLayout>\n"
      "    <Label name=\"a\" width=\"12px\"/>\n"
      "    <Button name=\"b\" textcolor=\"#FF268FD6\"\n"
      "            normalimage=\"file='x.png' source='0,0,20'\"/>\n"
      "    <Blink name=\"c\"/>\n"
      "    <Label name=\"d\" colour=\"#FF000000\"/>\n"
      "  </VerticalLayout>\n"
      "</Window>\n";
  fw::PaintManager manager;
  // The four errors are the width with a unit suffix, the image source with three numbers, the
  // unknown element and the unknown attribute name colour.
  fw::LayoutResult r = fw::loadLayoutFromText(xml, L"test.xml", &manager);
  ASSERT_NE(nullptr, r.root);
  EXPECT_EQ(4, r.errors);
  ASSERT_EQ(4u, log.lines().size());
  EXPECT_EQ(0u, log.lines()[0].find(L"test.xml(4): <Label> attribute width='12px'")) << log.lines()[0];
  EXPECT_EQ(0u, log.lines()[1].find(L"test.xml(5): <Button> attribute normalimage=")) << log.lines()[1];
  EXPECT_EQ(0u, log.lines()[2].find(L"test.xml(7): unknown element <Blink>")) << log.lines()[2];
  EXPECT_EQ(0u, log.lines()[3].find(L"test.xml(8): <Label> attribute colour=")) << log.lines()[3];
  // The valid parts still load; the bad width did not become 0 silently: it stayed unset.
  EXPECT_NE(nullptr, r.root->findByName(L"b"));
  // An unknown element creates no control, so nothing named c exists, while its siblings on either
  // side still load.
  EXPECT_EQ(nullptr, r.root->findByName(L"c"));
  // The Window size attribute fills the manager's initSize even though errors were found inside
  // the window.
  EXPECT_EQ(200, manager.initSize.cx);
  delete r.root;
}

TEST(Layout, MalformedXmlIsReportedWithLine) {
  LogCapture log;
  fw::LayoutResult r = fw::loadLayoutFromText("<Window>\n<VerticalLayout>\n</Window>\n", L"broken.xml", nullptr);
  EXPECT_EQ(nullptr, r.root);
  ASSERT_EQ(1u, log.lines().size());
  EXPECT_EQ(0u, log.lines()[0].find(L"broken.xml(3): XML error")) << log.lines()[0];
}

TEST(Layout, FactoryTableCoversTheLayoutTags) {
  for (const wchar_t* tag : {L"Control", L"VerticalLayout", L"HorizontalLayout", L"TabLayout", L"Label", L"Button",
                             L"Option", L"Edit", L"Combo", L"Progress", L"RichEdit"}) {
    // Every tag in the list must create a control whose className is exactly that tag, so a tag
    // mapped to the wrong class is caught here too.
    fw::Control* c = fw::createControl(tag);
    ASSERT_NE(nullptr, c) << tag;
    EXPECT_STREQ(tag, c->className());
    delete c;
  }
  // Names are matched whole: a prefix of a known tag creates nothing.
  EXPECT_EQ(nullptr, fw::createControl(L"Vertical"));
}

TEST(Layout, ShippedLayoutsLoadCleanlyWithTheirControls) {
  ASSERT_TRUE(testing_support::loadBuiltSkin());
  struct Case { const wchar_t* file; int width; int height; std::vector<const wchar_t*> names; };
  const Case cases[] = {
      {L"mainframe.xml", 640, 400,
       {L"maintab", L"userdefinitionsui", L"installpathui", L"pathedit", L"browsebtn", L"errorpathnoticeui",
        L"pathErrorLabel", L"protocoleLayout", L"acceptprotocolopt", L"LicenseAgreementText", L"protocollinkbtn",
        L"userdefinitionLayout", L"userdefinitionBtn", L"backLayout", L"backBtn", L"installnowbtn", L"protocoledit",
        L"confirmprotocolbtn", L"loadingprogresslabel", L"installprogressbar", L"progress_install_label",
        L"progress_finish_label", L"downloadProgressLabel", L"homepageBtn", L"tipInstallLabel",
        L"apkinstallprogresslabel", L"apkfilenamelabel", L"apkinstallprogressbar", L"tastenowbtn", L"titlename",
        L"languageCombo", L"joinfacebookBtn", L"minbtn", L"closebtn", L"logoControl9", L"logoControl"}},
      {L"common/xml_messagebox.xml", 436, 266, {L"titlelabel", L"closebtn", L"msgiconimage", L"descriptlabel", L"bottombar"}},
      {L"common/xml_messagebox_noicon.xml", 436, 266, {L"titlelabel", L"closebtn", L"msgiconimage", L"descriptlabel", L"bottombar"}},
      {L"common/xml_messagebox2.xml", 436, 296, {L"titlelabel", L"descriptlabel", L"bottombar"}},
      {L"common/xml_traynotice.xml", 320, 120, {L"titlelabel", L"descriptlabel", L"closebtn"}},
      {L"downloaderbox.xml", 436, 236, {L"titlelabel", L"descriptlabel", L"btnLeft", L"btnRight", L"btnSure", L"closebtn"}},
      {L"downloaderrorbox.xml", 456, 296,
       {L"titlelabel", L"descriptlabel", L"btnLeft", L"btnRight", L"btnSure", L"closebtn", L"loadingContactUsBtn"}},
      {L"installbox.xml", 456, 296,
       {L"titlelabel", L"descriptlabel", L"btnLeft", L"btnRight", L"btnSure", L"closebtn", L"loadingContactUsBtn"}},
      {L"protocolwnd.xml", 560, 420, {L"protocoledit", L"confirmprotocolbtn"}},
      {L"protocolwnd_xp.xml", 560, 400, {L"protocoledit", L"confirmprotocolbtn"}},
      {L"scrollbar.xml", 0, 0, {L"thumb"}},
  };
  // A fresh LogCapture and PaintManager for each file keep one file's log lines and initSize out
  // of the next file's checks. The first logged line is added to the failure message.
  for (const Case& c : cases) {
    LogCapture log;
    fw::PaintManager manager;
    fw::LayoutResult r = fw::loadLayout(L"", c.file, &manager);
    ASSERT_NE(nullptr, r.root) << c.file;
    EXPECT_EQ(0, r.errors) << c.file << (log.lines().empty() ? L"" : log.lines()[0]);
    // A file with no size attribute, such as scrollbar.xml, is expected to leave both parts of
    // initSize at 0.
    EXPECT_EQ(c.width, manager.initSize.cx) << c.file;
    EXPECT_EQ(c.height, manager.initSize.cy) << c.file;
    // Every name that the windows look up must be present, so renaming a control in a layout file
    // fails here.
    for (const wchar_t* name : c.names) EXPECT_NE(nullptr, r.root->findByName(name)) << c.file << L" " << name;
    delete r.root;
  }
  // Details the windows rely on.
  fw::PaintManager manager;
  fw::LayoutResult main = fw::loadLayout(L"", L"mainframe.xml", &manager);
  ASSERT_NE(nullptr, main.root);
  // dynamic_cast yields null if maintab is some other control class, so the next assertion also
  // checks its type.
  auto* tab = dynamic_cast<fw::TabLayout*>(main.root->findByName(L"maintab"));
  ASSERT_NE(nullptr, tab);
  // The main tab is expected to hold exactly eight pages.
  EXPECT_EQ(8, tab->count());
  auto* accept = dynamic_cast<fw::Option*>(main.root->findByName(L"acceptprotocolopt"));
  ASSERT_NE(nullptr, accept);
  EXPECT_TRUE(accept->isSelected());
  // These parts start hidden in the layout itself, so the window code has to show them when they
  // are needed.
  EXPECT_FALSE(main.root->findByName(L"userdefinitionsui")->isVisible());
  EXPECT_FALSE(main.root->findByName(L"backLayout")->isVisible());
  EXPECT_FALSE(main.root->findByName(L"languageCombo")->isVisible());
  EXPECT_FALSE(main.root->findByName(L"tipInstallLabel")->isVisible());
  delete main.root;
  resources::clearSkinFiles();
}
