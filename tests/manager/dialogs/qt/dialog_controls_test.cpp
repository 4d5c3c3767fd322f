#include "manager/dialogs/qt/dialog_controls.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include "manager/dialogs/qt/dialog_frame.h"
#include "tests/manager/fake_manager_ui.h"
#include "tests/manager/qt/qt_test_environment.h"

namespace kestrin {
namespace {

TEST(DialogControlsTest, CopiesValuesAndStatesBothWays) {
  testing::TestApplication();
  QDialog dialog;
  auto* edit = new QLineEdit(&dialog);
  auto* box = new QCheckBox(&dialog);
  auto* combo = new QComboBox(&dialog);
  auto* spin = new QSpinBox(&dialog);
  auto* label = new QLabel(&dialog);
  spin->setRange(5, 250);
  DialogControls controls;
  controls.Add(1101, edit);
  controls.Add(1102, box);
  controls.Add(1103, combo);
  controls.Add(1104, spin);
  controls.Add(1105, spin);
  controls.Add(561, label);

  ControlStates states;
  states.lists[1103] = {u"年", u"月"};
  states.labels[561] = u"出力時間(&T)";
  states.enabled[1101] = false;
  states.visible[1102] = false;
  controls.Apply(states);
  EXPECT_EQ(combo->count(), 2);
  EXPECT_EQ(label->text(), QStringLiteral("出力時間(&T)"));
  EXPECT_FALSE(edit->isEnabled());
  EXPECT_TRUE(box->isHidden());

  DialogValues values;
  values.texts[1101] = u"smtp.example";
  values.checks[1102] = true;
  values.choices[1103] = 1;
  values.texts[1104] = u"17";
  controls.Write(values);
  DialogValues read;
  controls.Read(read);
  EXPECT_EQ(read.Text(1101), u"smtp.example");
  EXPECT_TRUE(read.Checked(1102));
  EXPECT_EQ(read.Choice(1103), 1);
  EXPECT_EQ(read.Text(1104), u"17");
  EXPECT_EQ(read.Text(1105), u"17");
}

TEST(DialogControlsTest, RefusalShowsItsBoxAndRestoresTheField) {
  testing::TestApplication();
  QDialog dialog;
  auto* edit = new QLineEdit(&dialog);
  edit->setText(QStringLiteral("typed"));
  DialogControls controls;
  controls.Add(1105, edit);
  testing::FakeManagerUi ui;
  DialogRefusal refusal;
  refusal.kind = MessageKind::kError;
  refusal.text = u"too long";
  refusal.control = 1105;
  refusal.restore = u"old";
  DialogRefusalShow(ui, controls, refusal);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].kind, MessageKind::kError);
  EXPECT_EQ(ui.boxes[0].text, u"too long");
  EXPECT_EQ(edit->text(), QStringLiteral("old"));
}

}  // namespace
}  // namespace kestrin
