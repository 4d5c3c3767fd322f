// The port labels, the port text, the linked-device list and the wait of a port-state change on
// the offscreen platform.

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTableView>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <future>
#include <memory>

#include "common/qt/draw.h"
#include "manager/dialogs/qt/dialog_place.h"
#include "manager/manager.h"
#include "manager/portmap/qt/port_info_view.h"
#include "manager/portmap/qt/port_labels_view.h"
#include "manager/portmap/qt/port_state_dialog.h"
#include "manager/qt/qt_manager_ui.h"
#include "tests/manager/qt/qt_test_environment.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

class PortViewsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui.SetMessageSink([this](MessageKind kind, std::u16string_view text, MessageButtons) {
      boxes.emplace_back(kind, std::u16string(text));
      return kAnswerOk;
    });
    mainWindow.setGeometry(140, 90, 1000, 700);
    mainWindow.show();
    QApplication::processEvents();
  }

  QApplication& application = testing::TestApplication();  // before any widget
  QtManagerUi ui;
  QWidget mainWindow;
  std::vector<std::pair<MessageKind, std::u16string>> boxes;
};

// ---- the labels ----

QRect Cell(uint32_t kind, uint32_t index) {
  return QRect(82 + 35 * static_cast<int>(index % 25) + 2,
               (kind == kPortPhysical ? 10 : 70) + 25 * static_cast<int>(index / 25) + 2, 31, 21);
}

TEST_F(PortViewsTest, LabelsNumberTheUsedPortsAndClicksSelect) {
  QWidget dialog(&mainWindow);
  PortLabelsView labels(&dialog, Cell, dialog.font());
  PortSelection selection = PortSelectionOpen(24, 30);
  labels.Open(selection);
  std::vector<std::pair<uint32_t, uint32_t>> clicks;
  labels.selected = [&](uint32_t kind, uint32_t index) {
    clicks.emplace_back(kind, index);
    PortSelect(selection, kind, index);
    labels.Repaint();
  };
  EXPECT_EQ(labels.Label(kPortPhysical, 0)->text, QStringLiteral(" 1"));
  EXPECT_EQ(labels.Label(kPortPhysical, 23)->text, QStringLiteral("24"));
  EXPECT_TRUE(labels.Label(kPortPhysical, 24)->text.isEmpty());
  EXPECT_EQ(labels.Label(kPortVirtual, 5)->text, QStringLiteral(" 6"));
  EXPECT_TRUE(labels.Label(kPortVirtual, 6)->text.isEmpty());
  EXPECT_EQ(labels.Label(kPortPhysical, 0)->cursor().shape(), LoadHandCursor().shape());
  EXPECT_FALSE(labels.Label(kPortVirtual, 6)->testAttribute(Qt::WA_SetCursor));

  dialog.show();
  QApplication::processEvents();
  PortLabelWidget* first = labels.Label(kPortVirtual, 0);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), first->mapToGlobal(QPointF(5, 5)),
                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(first, &release);
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0], std::make_pair(uint32_t{kPortVirtual}, uint32_t{0}));
  EXPECT_EQ(PortSelectedEntry(selection), 24u);

  // The selected label paints its number red, the others blue.
  const QImage selected = first->grab().toImage();
  const QImage other = labels.Label(kPortVirtual, 1)->grab().toImage();
  auto hasColour = [](const QImage& image, auto test) {
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        if (test(image.pixelColor(x, y))) return true;
      }
    }
    return false;
  };
  const auto reddish = [](QColor c) { return c.red() > 150 && c.blue() < 100 && c.green() < 100; };
  const auto bluish = [](QColor c) { return c.blue() > 150 && c.red() < 100 && c.green() < 100; };
  EXPECT_TRUE(hasColour(selected, reddish));
  EXPECT_FALSE(hasColour(selected, bluish));
  EXPECT_TRUE(hasColour(other, bluish));
  EXPECT_FALSE(hasColour(other, reddish));
}

TEST_F(PortViewsTest, OnlyTheSelectedUsedLabelOffersTheOtherState) {
  QWidget dialog(&mainWindow);
  PortLabelsView labels(&dialog, Cell, dialog.font());
  PortSelection selection = PortSelectionOpen(24, 30);
  labels.Open(selection);
  std::vector<std::vector<PortMenuItem>> menus;
  uint32_t answer = IDM_PORT_SET_STATE;
  labels.menuRunner = [&](QWidget*, const std::vector<PortMenuItem>& items, QPoint) {
    menus.push_back(items);
    return answer;
  };
  labels.adminStateOf = [](uint32_t entry) { return uint8_t(entry == 3 ? 2 : 1); };
  std::vector<uint32_t> chosen;
  labels.stateChosen = [&](uint32_t state) { chosen.push_back(state); };
  auto rightClick = [&](uint32_t kind, uint32_t index) {
    PortLabelWidget* label = labels.Label(kind, index);
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(3, 3),
                            label->mapToGlobal(QPoint(3, 3)));
    QApplication::sendEvent(label, &event);
  };

  rightClick(kPortPhysical, 3);  // nothing selected yet
  EXPECT_TRUE(menus.empty());
  PortSelect(selection, kPortPhysical, 3);
  rightClick(kPortPhysical, 4);  // not the selected one
  EXPECT_TRUE(menus.empty());
  rightClick(kPortPhysical, 3);
  ASSERT_EQ(menus.size(), 1u);
  ASSERT_EQ(menus[0].size(), 1u);
  EXPECT_EQ(menus[0][0].text, u"本ポートを[Enable]に変更する");
  EXPECT_EQ(chosen, std::vector<uint32_t>{kPortEnable});
  // A dismissed menu changes nothing; an unused label has no menu even when selected.
  answer = 0;
  rightClick(kPortPhysical, 3);
  EXPECT_EQ(chosen.size(), 1u);
  PortSelect(selection, kPortPhysical, 30);
  rightClick(kPortPhysical, 30);
  EXPECT_EQ(menus.size(), 2u);
}

// ---- the text and the list ----

TEST_F(PortViewsTest, TheTextUnderlinesOnlyTheMarkedLines) {
  QTextEdit edit;
  PortTextSetUp(edit);
  EXPECT_TRUE(edit.isReadOnly());
  const std::u16string text =
      u"\n  InterfaceName:P\n      MediaType:x\n        MtuSize:1\n     MediaSpeed:1 Mb/s\n"
      u"   AdminsStatus:Enable\n     OperStatus:up\n\n   ConnectCount:  0\n"
      u"       InOctets:1\n      OutOctets:22\n    InUcastPkts:0\n   InNUcastPkts:0\n"
      u"   OutUcastPkts:0\n  OutNUcastPkts:0\n      CheckPkts:(0,0,0)(0,0)\n";
  PortAlertMarks marks;
  marks.outOctets = true;
  PortTextShow(edit, text, marks);
  EXPECT_EQ(edit.toPlainText().toStdU16String(), text);
  EXPECT_EQ(edit.textCursor().position(), 0);
  auto underlinedAt = [&](std::u16string_view line) {
    QTextCursor cursor(edit.document());
    cursor.setPosition(static_cast<int>(text.find(line)) + 3);
    return cursor.charFormat().fontUnderline();
  };
  EXPECT_TRUE(underlinedAt(u"      OutOctets:22"));
  EXPECT_FALSE(underlinedAt(u"       InOctets:1"));
  EXPECT_FALSE(underlinedAt(u"      CheckPkts:"));
  // The text of a port without a line shows without its stray CR.
  PortTextShow(edit, kPortTextUnknown, {});
  EXPECT_FALSE(edit.toPlainText().contains(QChar(u'\r')));
  EXPECT_TRUE(edit.toPlainText().contains(QStringLiteral("OperStatus:---\n\n   ConnectCount:---")));
}

TEST_F(PortViewsTest, NewDevicesAreBoldAndRedOnlyAsTheSettingsSay) {
  QTableView view;
  PortDeviceModel model;
  PortDeviceViewSetUp(view, model);
  EXPECT_EQ(model.headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(),
            QStringLiteral("ホスト名"));
  EXPECT_EQ(view.columnWidth(0), 100);
  EXPECT_EQ(view.columnWidth(2), 180);
  std::vector<PortDeviceRow> rows(2);
  rows[0].texts[kPortDeviceAddress] = u"198.18.0.16";
  rows[1].isNew = true;
  const struct {
    uint8_t highlight;
    bool bold;
    bool red;
  } cases[] = {{1, true, false}, {2, true, true}, {3, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.highlight);
    ControlRecord record{};
    record.newDeviceHighlight = c.highlight;
    model.SetRows(rows, record);
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.data(model.index(0, 0), Qt::DisplayRole).toString(),
              QStringLiteral("198.18.0.16"));
    EXPECT_EQ(model.data(model.index(0, 1), Qt::BackgroundRole).value<QColor>(),
              QColor(255, 255, 255));
    EXPECT_EQ(model.data(model.index(1, 1), Qt::BackgroundRole).value<QColor>(),
              QColor(220, 220, 220));
    EXPECT_EQ(model.data(model.index(1, 3), Qt::FontRole).value<QFont>().bold(), c.bold);
    EXPECT_FALSE(model.data(model.index(0, 3), Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(model.data(model.index(1, 3), Qt::ForegroundRole).value<QColor>(),
              c.red ? QColor(255, 0, 0) : QColor(0, 0, 0));
  }
}

// ---- the wait ----

class PortStateDialogTest : public PortViewsTest {
 protected:
  PortStateRequest Request() {
    PortStateRequest request;
    request.entry = 24;
    request.markerPath = dir.File("snmp_set.0000ABCD.tmp");
    return request;
  }
  testing::TempDir dir;
};

TEST_F(PortStateDialogTest, EndsWhenTheEngineWritesItsMarker) {
  PortStateRequest request = Request();
  PortStateDialog dialog(
      ui, &mainWindow, &mainWindow, request,
      [](const PortStateRequest&, const platform::StopEvent*) { return PortSetOutcome{}; });
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("スイッチングハブのポート状態の更新"));
  EXPECT_FALSE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
  // The engine's marker, written a little after the request went out.
  QTimer::singleShot(300, [&] { testing::WriteWholeFile(request.markerPath, "1"); });
  QTimer::singleShot(10000, [&] { dialog.done(99); });  // a safety net, never reached
  EXPECT_EQ(dialog.Run(), kPortWaitPolled);
  EXPECT_FALSE(testing::FileExists(request.markerPath));
  EXPECT_TRUE(boxes.empty());
  EXPECT_NEAR(dialog.x() + dialog.width() / 2, mainWindow.geometry().x() + 500, 1);
}

// The wait's one line of text is about as wide as its title: sized by the text alone, the title
// bar (a bold title beside the window's icon and buttons) cut the title.
TEST_F(PortStateDialogTest, TheTitleFitsTheTitleBar) {
  PortStateDialog dialog(
      ui, &mainWindow, &mainWindow, Request(),
      [](const PortStateRequest&, const platform::StopEvent*) { return PortSetOutcome{}; });
  DialogPlace(dialog, &mainWindow, kDialogTopBelowOwner);  // as the wait opens
  QFont bold = dialog.font();
  bold.setBold(true);
  const QFontMetrics metrics(bold);
  EXPECT_GE(dialog.width(),
            metrics.horizontalAdvance(dialog.windowTitle()) + 3 * metrics.height() + 40);
}

TEST_F(PortStateDialogTest, AFailedSetShowsItsStepAndEnds) {
  PortStateDialog dialog(ui, &mainWindow, &mainWindow, Request(),
                         [](const PortStateRequest&, const platform::StopEvent*) {
                           PortSetOutcome outcome;
                           outcome.step = 6;
                           outcome.lastError = 1460;
                           return outcome;
                         });
  QTimer::singleShot(10000, [&] { dialog.done(99); });
  EXPECT_EQ(dialog.Run(), kPortWaitEnded);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].first, MessageKind::kError);
  EXPECT_EQ(boxes[0].second.rfind(
                u"ポート番号 (25) の更新でエラーが発生しました。\r\n  エラー情報 : (6, 1460)\r\n  "
                u"書き込み用のコミュニティ名で問い合わせましたが、",
                0),
            0u);
}

TEST_F(PortStateDialogTest, ASetWithoutAnAnswerWarnsThatThePortMayHaveChanged) {
  PortStateDialog dialog(ui, &mainWindow, &mainWindow, Request(),
                         [](const PortStateRequest&, const platform::StopEvent*) {
                           PortSetOutcome outcome;
                           outcome.step = 11;
                           outcome.lastError = 1460;
                           return outcome;
                         });
  QTimer::singleShot(10000, [&] { dialog.done(99); });
  EXPECT_EQ(dialog.Run(), kPortWaitUnanswered);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].first, MessageKind::kWarning);
  EXPECT_EQ(
      boxes[0].second.rfind(u"ポート番号 (25) の状態の変更をスイッチングハブに送りましたが", 0),
      0u);
}

TEST_F(PortStateDialogTest, EscapeEndsTheWaitAndTheCloseBoxDoesNot) {
  PortStateDialog dialog(
      ui, &mainWindow, &mainWindow, Request(),
      [](const PortStateRequest&, const platform::StopEvent*) { return PortSetOutcome{}; });
  QTimer::singleShot(100, [&] {
    dialog.close();  // refused
    QTimer::singleShot(100, [&] {
      QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QApplication::sendEvent(&dialog, &escape);
    });
  });
  QTimer::singleShot(10000, [&] { dialog.done(99); });
  EXPECT_EQ(dialog.Run(), kPortWaitEnded);
  EXPECT_TRUE(boxes.empty());
}

// Escape while the worker still reads the port: the worker is told at once (its stop event),
// whatever it was doing, and may then end its job.
TEST_F(PortStateDialogTest, EscapeStopsTheWorker) {
  // Shared: the worker's thread may still finish setting it while the test reads it.
  auto workerStopped = std::make_shared<std::promise<bool>>();
  PortStateDialog dialog(ui, &mainWindow, &mainWindow, Request(),
                         [workerStopped](const PortStateRequest&, const platform::StopEvent* stop) {
                           // The reads of a port that never shows its change, until stopped.
                           workerStopped->set_value(stop != nullptr && stop->Wait(-1) == 0);
                           PortSetOutcome outcome;
                           outcome.confirm.stopped = true;
                           return outcome;
                         });
  QTimer::singleShot(100, [&] {
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &escape);
  });
  QTimer::singleShot(10000, [&] { dialog.done(99); });
  EXPECT_EQ(dialog.Run(), kPortWaitEnded);
  EXPECT_TRUE(workerStopped->get_future().get());
  EXPECT_TRUE(boxes.empty());
}

}  // namespace
}  // namespace kestrin
