// The generated hidden system configuration holds what new configurations,
// brand devices and the object toolbox take from it.
#include <gtest/gtest.h>

#include "FilesTestUtil.h"
#include "model/datamanager/ProjectFile.h"
#include "model/datamodel/PageElement.h"

using namespace filestest;

namespace {

TEST(SystemPageFile, OpensAndHoldsTheTemplates) {
  const std::filesystem::path file = KP_SYSTEMPAGE_CFG;
  // Fills in version 4.1 whatever the code, but accepts only 1400, the same code the project is
  // constructed with below.
  auto lookup = [](int code, int& major, int& minor) {
    major = 4;
    minor = 1;
    return code == 1400;
  };
  CProjectFile project(lookup, 1400, nullptr);
  ASSERT_TRUE(project.IsOpenSupported(file));
  CDataManager m;
  std::string error;
  // Everything below reads the model this call fills, so a failed open ends the test here and
  // prints the reason left in error.
  ASSERT_TRUE(project.Open(
      m, [](int a, int b) { return CXmlParserFactory().CreateXmlParser(a, b); }, file,
      Folder("sys_staging"), error))
      << error;
  CDeviceElement* system = m.GetSystemDevicePtr();
  ASSERT_NE(system, nullptr);
  ASSERT_NE(system->GetSystemPage(), nullptr);
  ASSERT_NE(system->GetDotPage(), nullptr);
  ASSERT_NE(system->GetPotPage(), nullptr);
  // The toolbox's items 1 to 14: two buttons, two panels, ten status fields.
  CPageElement* page = system->GetSystemPage();
  // Fatal on a wrong count, because the loop fetches and dereferences items at the fixed indexes 0
  // to 13.
  ASSERT_EQ(page->GetItemCount(true), 14);
  for (int i = 0; i < 14; ++i) {
    CItemElement* item = page->GetItem(i, true);
    EXPECT_EQ(item->GetObjectId(), i + 1);
    // Order matters as well as type: index 1 (id 2) is still a button, 2 and 3 (ids 3 and 4) are
    // panels, and from index 4 (id 5) on all are status fields.
    int expected = i < 2 ? ELEMENT_BUTTON : i < 4 ? ELEMENT_PANEL : ELEMENT_STATUSFIELD;
    EXPECT_EQ(item->GetElementType(), expected) << i;
  }
  ASSERT_NE(m.GetHomeDevicePtr(), nullptr);
  EXPECT_EQ(m.GetHomeDevicePtr()->GetPageCount(true), 1);
  for (CDeviceElement* brand :
       {m.FindEscientDevice(), m.FindLutronDevice(), m.FindImergeDevice(), m.FindWmceDevice()}) {
    // A missing brand device ends the whole test, so later brands and the extender count then go
    // unchecked.
    ASSERT_NE(brand, nullptr);
    EXPECT_EQ(brand->GetPageCount(true), 1) << brand->GetLabelText();
  }
  EXPECT_EQ(m.GetExtenderCount(), 1);
}

}  // namespace
