/*
 * Builds the main window on a mesh store and checks its layout, its menus and what its commands
 * do. Controls and actions are found by object name, actions are triggered as a menu click would,
 * and results are read back from the store, the text boxes, the sampling trace and the picture.
 * Tests on the fixture get a fresh store and window, so nothing carries over between them. The two
 * unload tests build their own window, because they close it and look at which other windows go
 * with it.
 */
#include "app/main_window.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/loaded_windows.h"
#include "app/picture_area.h"
#include "mesh/mesh_store.h"
#include "tests/support/app_fakes.h"
#include "tests/support/case_name.h"

namespace skyloom::app {
namespace {

class MainWindowTest : public ::testing::Test {
 protected:
  // Declared before the window that is built on it, so it is constructed first and destroyed last.
  mesh::MeshStore store_;
  MainWindow window_{store_};

  // A name that is not found is recorded as a non-fatal failure and comes back as null.
  QWidget* Control(const char* name) {
    auto* control = window_.findChild<QWidget*>(QString::fromLatin1(name));
    EXPECT_NE(control, nullptr) << name;
    return control;
  }
  // The name must belong to a QLineEdit, since the cast is not checked at run time.
  QString Text(const char* name) { return static_cast<QLineEdit*>(Control(name))->text(); }
  // Gives null, without a message, when no action has this name.
  QAction* Item(const char* name) { return window_.findChild<QAction*>(QString::fromLatin1(name)); }
};

// `name` is the object name that Control() looks up.
struct ControlCase {
  const char* name;
  QRect geometry;
  bool shown;
};
SKYLOOM_PRINT_CASE_BY_NAME(ControlCase)

class MainWindowControls : public MainWindowTest, public ::testing::WithParamInterface<ControlCase> {};

TEST_P(MainWindowControls, SitsAtItsPlaceInTheClientArea) {
  // isVisible() is true only for a child whose window is shown too, so the rows that expect a
  // visible control need this first.
  window_.show();
  QWidget* control = Control(GetParam().name);
  ASSERT_NE(control, nullptr);
  // geometry() is relative to the parent, so the rectangles are client-area positions only if the
  // parent is the central widget.
  EXPECT_EQ(control->parentWidget(), window_.centralWidget());
  EXPECT_EQ(control->geometry(), GetParam().geometry);
  EXPECT_EQ(control->isVisible(), GetParam().shown);
}

// Image1's frame lies one pixel outside the picture so the picture itself starts at (8, 104).
INSTANTIATE_TEST_SUITE_P(Layout, MainWindowControls,
                         ::testing::Values(ControlCase{"Text1(2)", {8, 8, 97, 19}, true},
                                           ControlCase{"Text1(3)", {8, 32, 97, 19}, true},
                                           ControlCase{"Image2", {112, 8, 537, 49}, true},
                                           ControlCase{"Text2", {8, 64, 641, 19}, true},
                                           ControlCase{"List1", {384, 88, 129, 17}, false},
                                           ControlCase{"List2", {512, 88, 137, 17}, false},
                                           ControlCase{"Image1", {7, 103, 642, 482}, true}),
                         testing::CaseName());

TEST_F(MainWindowTest, StartsWithItsInitialTextsAndTheGalaxy) {
  EXPECT_EQ(window_.windowTitle(), "Skyloom");
  EXPECT_EQ(Text("Text1(2)"), "Vertices:");
  EXPECT_EQ(Text("Text1(3)"), "Polygons:");
  EXPECT_EQ(Text("Text2"), "Image:");
  EXPECT_FALSE(window_.windowIcon().isNull());
  EXPECT_EQ(window_.Image1().surface().AreaTopLeft(), (mesh::Point{8, 104}));
  EXPECT_FALSE(window_.Image1().isEnabled());
  EXPECT_EQ(static_cast<QListView*>(Control("List1"))->model()->rowCount(), 0);
  // The galaxy's ground is black, its centre is not.
  EXPECT_EQ(window_.Image1().surface().ReadPixel({13, 109}), 0);
  // Surface coordinates include the picture's offset of (8, 104): this is pixel (320, 240) of the
  // picture, and (13, 109) above is its pixel (5, 5).
  EXPECT_NE(window_.Image1().surface().ReadPixel({8 + 320, 104 + 240}), 0);
}

TEST_F(MainWindowTest, MenuBarHoldsEveryCommandWithItsCaptionAndAccessKey) {
  struct Entry {
    const char* menu;
    QStringList items;  // object names of the menu's actions, separators included
    QStringList captions;
  };
  // An empty caption stands for a separator. Object names do not follow the captions: mnuFileClose
  // is "&Load Image" and mnuEditUndo is "&Create Background".
  const QList<Entry> expected = {
      {"mnuFile",
       {"mnuFileClose", "mnuFileBar0", "mnuFileSave", "mnuFileBar1", "mnuFileExit"},
       {"&Load Image", "", "&Save Background", "", "E&xit"}},
      {"mnuEdit", {"mnuEditUndo"}, {"&Create Background"}},
      {"mnuHelp", {"mnuHelpAbout"}, {"&About "}},
  };
  const QList<QAction*> menus = window_.menuBar()->actions();
  ASSERT_EQ(menus.size(), 3);
  const QStringList menu_captions = {"&File", "&Background", "&Information"};
  for (int m = 0; m < 3; ++m) {
    EXPECT_EQ(menus[m]->text(), menu_captions[m]);
    EXPECT_EQ(menus[m]->objectName(), expected[m].menu);
    const QList<QAction*> items = menus[m]->menu()->actions();
    // Fatal on a mismatch, because the loop below indexes the expected lists by the menu's own
    // item count.
    ASSERT_EQ(items.size(), expected[m].items.size());
    for (int i = 0; i < items.size(); ++i) {
      EXPECT_EQ(items[i]->objectName(), expected[m].items[i]);
      EXPECT_EQ(items[i]->isSeparator(), expected[m].captions[i].isEmpty());
      if (!items[i]->isSeparator()) {
        EXPECT_EQ(items[i]->text(), expected[m].captions[i]);
      }
      EXPECT_TRUE(items[i]->isEnabled());
      EXPECT_TRUE(items[i]->shortcut().isEmpty());
      EXPECT_FALSE(items[i]->isCheckable());
    }
  }
}

TEST_F(MainWindowTest, CreateBackgroundOnTheGalaxyDropsTheSkyTriangles) {
  Item("mnuEditUndo")->trigger();
  EXPECT_EQ(store_.VertexCount, 1332);
  // The built-in galaxy is fixed, so is its mesh: 798 of the 2520 triangles have a non-black corner.
  EXPECT_EQ(store_.PolygonCount, 798);
  EXPECT_EQ(Text("Text1(2)"), "Vertices: 1332");
  EXPECT_EQ(Text("Text1(3)"), "Polygons: 798");
  // 6660 is five trace lines for each of the 1332 vertices.
  EXPECT_EQ(window_.SamplingTrace().LineCount(), 6660u);
  EXPECT_EQ(static_cast<QListView*>(Control("List1"))->model()->rowCount(), 6660);
  // The first sample lies in the empty sky: its dot is there, no wire reaches it.
  EXPECT_EQ(store_.VertexTable[0].R + store_.VertexTable[0].G + store_.VertexTable[0].B, 0);
}

// The second run has to start from the picture itself: if it sampled the marks the first run drew,
// mesh and image could differ. The counts are replaced but the trace is appended to, so it ends at
// 2 x 6660 = 13320 lines.
TEST_F(MainWindowTest, CreateBackgroundTwiceGivesTheSameMeshAndPicture) {
  Item("mnuEditUndo")->trigger();
  const std::int32_t first_count = store_.PolygonCount;
  const QImage first = window_.Image1().DisplayedImage();
  Item("mnuEditUndo")->trigger();
  EXPECT_EQ(store_.PolygonCount, first_count);
  EXPECT_EQ(window_.Image1().DisplayedImage(), first);
  EXPECT_EQ(window_.SamplingTrace().LineCount(), 13320u);
}

TEST(MainWindowUnload, ClosesOtherLoadedWindowsFirstAndEndsTheProgramWindow) {
  mesh::MeshStore store;
  MainWindow window(store);
  window.show();
  ASSERT_EQ(LoadedWindows::At(LoadedWindows::Count() - 1), &window);
  auto* other = new QDialog;
  // Closing then deletes the dialog, which is why it lives on the heap and is followed through a
  // QPointer.
  other->setAttribute(Qt::WA_DeleteOnClose);
  LoadedWindows::Add(other);
  other->show();
  const QPointer<QDialog> watch(other);
  window.findChild<QAction*>("mnuFileExit")->trigger();
  // Deletion on close is only posted, and no event loop runs here, so the posted deletes are
  // delivered by hand before the pointer is checked.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(watch.isNull());
  EXPECT_FALSE(window.isVisible());
}

TEST(MainWindowUnload, WithOnlyTheMainWindowClosesNothingElse) {
  mesh::MeshStore store;
  QWidget unrelated;  // not one of the program's loaded windows
  unrelated.show();
  MainWindow window(store);
  window.show();
  window.close();
  EXPECT_FALSE(window.isVisible());
  EXPECT_TRUE(unrelated.isVisible());
}

}  // namespace
}  // namespace skyloom::app
