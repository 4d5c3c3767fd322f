// The route map dialog on the offscreen platform: its fixed captions, its place over the main
// window, the picture's pixels, and every way of closing it giving the modal flag back.

#include "manager/portmap/qt/route_map_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "manager/manager.h"
#include "manager/portmap/qt/panel_images.h"
#include "manager/portmap/route_map.h"
#include "manager/qt/qt_manager_ui.h"
#include "tests/manager/qt/qt_test_environment.h"

namespace kestrin {
namespace {

constexpr QRgb kBackground = 0xFFE6F5E6;  // 0x00E6F5E6 written red, green, blue
constexpr QRgb kPanelRed = 0xFFFF0000;

class RouteMapDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mainWindow.setGeometry(140, 90, 1000, 700);
    mainWindow.show();
    QApplication::processEvents();
  }

  // A plain red panel image of the real panel's size, so that the copies show in the pixels.
  static QImage RedPanel() {
    QImage panel(244, 20, QImage::Format_RGB32);
    panel.fill(QColor(255, 0, 0));
    return panel;
  }

  QApplication& application = testing::TestApplication();  // before any widget
  QtManagerUi ui;
  Manager manager{ui};
  QWidget mainWindow;
};

TEST_F(RouteMapDialogTest, ShowsTheTemplateCaptionsAndDashesWhateverDeviceWasChosen) {
  RouteMapDialog dialog(manager, &mainWindow, RedPanel());
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("デバイスのルートマップ"));
  const std::pair<int, const char16_t*> texts[] = {
      {561, u"システム名"},
      {562, u"ベンダー名"},
      {563, u"IPアドレス"},
      {564, u"--------------  --  --  --  --  --  ---"},
      {565, u"--------------  --  --  --  --  --  ---"},
      {566, u"--------------  --  --  --  --  --  ---"},
  };
  for (const auto& [id, text] : texts) {
    SCOPED_TRACE(id);
    QLabel* label = dialog.Static(id);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QString::fromStdU16String(text));
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::black));
    EXPECT_FALSE(label->autoFillBackground());
    EXPECT_TRUE(dialog.PictureArea().contains(label->geometry()));
    // The whole text shows: the label is at least as wide as its text.
    EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
  }
  EXPECT_EQ(dialog.BackButton()->text(), QStringLiteral("戻る"));
  EXPECT_TRUE(dialog.BackButton()->isDefault());
  // The picture runs across the whole dialog, above the button.
  EXPECT_EQ(dialog.PictureArea().topLeft(), QPoint(0, 0));
  EXPECT_EQ(dialog.PictureArea().width(), dialog.width());
  EXPECT_LT(dialog.PictureArea().bottom(), dialog.BackButton()->geometry().top());
  dialog.done(kRouteMapCancel);
}

TEST_F(RouteMapDialogTest, OpensCentredOnTheMainWindowAHundredPixelsBelowItsClientOrigin) {
  RouteMapDialog dialog(manager, &mainWindow, RedPanel());
  dialog.show();
  QApplication::processEvents();
  const QPoint origin = mainWindow.mapToGlobal(QPoint(0, 0));
  const int expectedX =
      origin.x() + (mainWindow.frameGeometry().width() - dialog.frameGeometry().width()) / 2;
  EXPECT_EQ(dialog.frameGeometry().left(), expectedX);
  EXPECT_EQ(dialog.frameGeometry().top(), origin.y() + 100);
  dialog.done(kRouteMapBackButton);
}

TEST_F(RouteMapDialogTest, PaintsTwoPanelCopiesOnTheBackgroundAndAnEtchedSeparator) {
  RouteMapDialog dialog(manager, &mainWindow, RedPanel());
  const QImage shot = dialog.grab().toImage();
  shot.save(QString::fromStdString(testing::ArtifactPath("route_map.png")));
  const QRect area = dialog.PictureArea();
  ASSERT_GT(shot.height(), area.height() + 1);
  // The copies: 244 x 20 at (10, 74) and at (310, 160), the background around them.
  const std::pair<QPoint, QRgb> pixels[] = {
      {{10, 74}, kPanelRed},
      {{253, 93}, kPanelRed},
      {{310, 160}, kPanelRed},
      {{553, 179}, kPanelRed},
      {{9, 74}, kBackground},
      {{10, 73}, kBackground},
      {{10, 94}, kBackground},
      // The block asked for is 248 wide; past the image's 244 columns the background stays.
      {{254, 80}, kBackground},
      {{257, 80}, kBackground},
      {{554, 170}, kBackground},
      {{600, 400}, kBackground},
      {{area.width() - 1, area.height() - 1}, kBackground},
      // The separator: grey on the first row under the area, white on the next.
      {{100, area.height()}, 0xFF969696},
      {{100, area.height() + 1}, 0xFFFFFFFF},
  };
  for (const auto& [point, colour] : pixels) {
    SCOPED_TRACE(::testing::Message() << point.x() << "," << point.y());
    EXPECT_EQ(shot.pixel(point), colour);
  }
  dialog.done(kRouteMapCancel);
}

TEST_F(RouteMapDialogTest, WithoutAPanelImageThePictureIsStillPainted) {
  RouteMapDialog dialog(manager, &mainWindow, QImage());
  const QImage shot = dialog.grab().toImage();
  EXPECT_EQ(shot.pixel(10, 74), kBackground);
  EXPECT_EQ(shot.pixel(100, dialog.PictureArea().height()), 0xFF969696);
  dialog.done(kRouteMapCancel);
}

TEST_F(RouteMapDialogTest, EscapeEnterAndTheCloseBoxCloseItAndGiveTheModalFlagBack) {
  struct Case {
    const char* name;
    int key;  // 0: the close box
    int result;
  };
  const Case cases[] = {
      {"escape", Qt::Key_Escape, kRouteMapCancel},
      {"enter", Qt::Key_Return, kRouteMapBackButton},
      {"keypad enter", Qt::Key_Enter, kRouteMapBackButton},
      {"close box", 0, kRouteMapCancel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      RouteMapDialog dialog(manager, &mainWindow, RedPanel());
      EXPECT_TRUE(manager.link.modalDialogFlag);
      dialog.show();
      QApplication::processEvents();
      if (c.key == 0) {
        dialog.close();
      } else {
        QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
        QApplication::sendEvent(&dialog, &press);
      }
      EXPECT_FALSE(dialog.isVisible());
      EXPECT_EQ(dialog.result(), c.result);
    }
    EXPECT_FALSE(manager.link.modalDialogFlag);
  }
}

TEST_F(RouteMapDialogTest, TheMenuCommandRunsItModallyAgainAndAgainLeavingNothingBehind) {
  ui.SetMessageSink([](MessageKind, std::u16string_view, MessageButtons) {
    ADD_FAILURE() << "no message box expected";
    return kAnswerOk;
  });
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    bool sawFlag = false;
    QTimer::singleShot(50, [&] {
      auto* dialog = dynamic_cast<RouteMapDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      sawFlag = manager.link.modalDialogFlag;
      // The real 34- to 48-port panel picture, copied unscaled to both places.
      const QImage panel = PanelImage(257);
      ASSERT_EQ(panel.size(), QSize(244, 20));
      const QImage shot = dialog->grab().toImage().convertToFormat(panel.format());
      EXPECT_EQ(shot.copy(310, 160, 244, 20), panel);
      // The upper copy lies under the address caption's line; below the text it shows whole.
      EXPECT_EQ(shot.copy(10, 90, 244, 4), panel.copy(0, 16, 244, 4));
      dialog->BackButton()->click();
    });
    DialogParams params{0x1234, 0, 0};
    EXPECT_EQ(ui.RunDialog(manager, DialogId::kRouteMap, params), kDialogOk);
    EXPECT_TRUE(sawFlag);
    EXPECT_FALSE(manager.link.modalDialogFlag);
    EXPECT_EQ(params.first, 0x1234);
  }
  QApplication::processEvents();
  int left = 0;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (dynamic_cast<RouteMapDialog*>(widget) != nullptr) ++left;
  }
  EXPECT_EQ(left, 0);
}

}  // namespace
}  // namespace kestrin
