// Where the manager's dialogs open: every dialog kind, opened over the main window at the
// top-left and at the bottom-right of the screen, lies within the screen's available area. The
// screen of this test is 1280 x 1024 (offscreen_screen.json).

#include "manager/dialogs/qt/dialog_place.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QScreen>
#include <QTimer>
#include <cstring>
#include <map>

#include "common/control_record.h"
#include "manager/dialogs/qt/switch_alert_dialog.h"
#include "manager/tables/view_tables.h"
#include "tests/manager/qt/started_manager.h"

namespace kestrin {
namespace {

TEST(DialogPlaceWithinTest, AFrameReachingPastAnEdgeMovesBackInside) {
  const QRect area(0, 0, 1280, 1024);
  const struct {
    QRect frame;
    QPoint place;
  } cases[] = {
      {{300, 200, 400, 300}, {300, 200}},   // inside: where it was wished
      {{300, -45, 400, 300}, {300, 0}},     // above the top
      {{-20, 100, 400, 300}, {0, 100}},     // left of the left edge
      {{1000, 900, 400, 300}, {880, 724}},  // past the right and the bottom
      {{100, 100, 1400, 1100}, {0, 0}},     // larger than the area: its corner stays in it
      {{50, 30, 1280, 1024}, {0, 0}},       // as large as the area
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frame.x());
    EXPECT_EQ(DialogPlaceWithin(c.frame, area), c.place);
  }
  // An area that does not start at the origin (a panel at the top and at the left).
  EXPECT_EQ(DialogPlaceWithin({10, -50, 400, 300}, QRect(60, 30, 1220, 994)), QPoint(60, 30));
}

class DialogPlaceTest : public testing::StartedManagerTest {
 protected:
  void SetUp() override {
    StartedManagerTest::SetUp();
    // A hub in the first group (the first start made two), and a device of it in the view.
    ControlRecord& record = manager->record;
    ASSERT_GE(record.groupCount, 2);
    GroupRecord& group = record.groups[0];
    SwitchSlot& slot = group.switches[group.switchCount++];
    slot = SwitchSlotDefaults();
    const uint8_t address[4] = {198, 18, 0, 2};
    std::memcpy(slot.address, address, sizeof address);
    slot.addressClass = 3;
    slot.switchId = switchId = record.nextSwitchId++;
    std::strcpy(slot.name, "hub");
    BuildSwitchStatusTable(*manager);
    LinkedDeviceRow device;
    device.deviceKey = kDeviceKey;
    device.mac[5] = 1;
    manager->tables.linked.rows.push_back(device);
    QApplication::processEvents();
  }

  // Opens the dialog, notes the frame of the modal window it shows, and closes it.
  QRect FrameOf(DialogId dialog, DialogParams params) {
    QRect frame;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
      auto* shown = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (shown == nullptr) return;
      frame = shown->frameGeometry();
      shown->reject();
    });
    watch.start();
    ui.RunDialog(*manager, dialog, params);
    return frame;
  }

  static constexpr uint32_t kDeviceKey = 7;
  uint16_t switchId = 0;
};

TEST_F(DialogPlaceTest, EveryDialogLiesWithinTheScreenWhereverTheMainWindowStands) {
  const int32_t groupId = manager->record.groups[0].groupId;
  const int32_t key = static_cast<int32_t>(kDeviceKey);
  const std::map<DialogId, DialogParams> dialogs = {
      {DialogId::kNewGroup, {}},
      {DialogId::kRenameGroup, {groupId}},
      {DialogId::kWhiteList, {}},
      {DialogId::kNewSwitch, {}},
      {DialogId::kMoveSwitch, {0, switchId}},
      {DialogId::kSearchConditions, {}},
      {DialogId::kDeviceSettings, {key}},
      {DialogId::kDeviceDetails, {key}},
      {DialogId::kPrinterDetails, {key}},
      {DialogId::kSwitchDetails, {switchId}},
      {DialogId::kDeviceAdmins, {}},
      {DialogId::kAlertSettings, {}},
      {DialogId::kHistoryDeletion, {}},
      {DialogId::kRouteMap, {key}},
      {DialogId::kPortMap, {switchId}},
      {DialogId::kHostResources, {key}},
      {DialogId::kReportSchedule, {}},
  };
  const QRect area = window->screen()->availableGeometry();
  ASSERT_EQ(area.size(), QSize(1280, 1024));
  window->resize(1000, 700);
  const QSize outer = window->frameGeometry().size();
  const struct {
    const char* corner;
    QPoint place;
  } corners[] = {
      {"top-left", area.topLeft()},
      {"bottom-right",
       area.topLeft() + QPoint(area.width() - outer.width(), area.height() - outer.height())},
  };
  for (const auto& corner : corners) {
    window->move(corner.place);
    QApplication::processEvents();
    for (const auto& [dialog, params] : dialogs) {
      SCOPED_TRACE(std::string(corner.corner) + " " + std::to_string(static_cast<int>(dialog)));
      const QRect frame = FrameOf(dialog, params);
      ASSERT_FALSE(frame.isNull()) << "no dialog was shown";
      EXPECT_TRUE(area.contains(frame))
          << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    }
  }
}

// Every dialog leaves room in its title bar for its whole title, which the window manager draws in
// a larger bold face beside the window's icon and buttons, and every list box is wide enough for
// its longest item: the hub's health warning levels, a dialog of three rows, had its title cut.
TEST_F(DialogPlaceTest, TitlesAndListItemsAreNotCut) {
  auto fits = [](QDialog& shown) {
    QFont title = shown.font();
    title.setBold(true);
    title.setPointSizeF(title.pointSizeF() * 1.25);
    const QFontMetrics metrics(title);
    EXPECT_GE(shown.width(), metrics.horizontalAdvance(shown.windowTitle()) + 4 * metrics.height())
        << shown.windowTitle().toStdString();
    for (const QComboBox* list : shown.findChildren<QComboBox*>()) {
      for (int i = 0; i < list->count(); ++i) {
        EXPECT_GE(list->width(), list->fontMetrics().horizontalAdvance(list->itemText(i)))
            << list->itemText(i).toStdString();
      }
    }
  };
  SwitchEditBuffer buffer{};
  for (const AlertKind kind : {AlertKind::kHealth, AlertKind::kTraffic}) {
    SwitchAlertDialog levels(kind, buffer, window);
    DialogPlace(levels, window, kDialogTopBelowOwner);
    levels.show();
    QApplication::processEvents();
    fits(levels);
  }
  const int32_t groupId = manager->record.groups[0].groupId;
  for (const auto& [dialog, params] :
       std::map<DialogId, DialogParams>{{DialogId::kRenameGroup, {groupId}},
                                        {DialogId::kMoveSwitch, {0, switchId}},
                                        {DialogId::kReportSchedule, {}},
                                        {DialogId::kHistoryDeletion, {}}}) {
    SCOPED_TRACE(static_cast<int>(dialog));
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
      auto* shown = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (shown == nullptr) return;
      fits(*shown);
      shown->reject();
    });
    watch.start();
    DialogParams open = params;
    ui.RunDialog(*manager, dialog, open);
  }
}

}  // namespace
}  // namespace kestrin
