#include "manager/dialogs/qt/settings_file_dialogs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <cstring>

#include "manager/manager.h"
#include "platform/codepage.h"
#include "tests/manager/fake_manager_ui.h"
#include "tests/manager/qt/qt_test_environment.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

using testing::ReadWholeFile;
using testing::WriteWholeFile;

struct SettingsDialogFixture : ::testing::Test {
  SettingsDialogFixture() {
    testing::TestApplication();
    manager = std::make_unique<Manager>(ui);
    manager->folders.settings.install = platform::Utf8ToUtf16(dir.Path());
  }
  testing::TempDir dir;
  testing::FakeManagerUi ui;
  std::unique_ptr<Manager> manager;

  template <typename W>
  static W* Control(DialogControls& controls, int id) {
    return qobject_cast<W*>(controls.Widget(id));
  }
};

TEST_F(SettingsDialogFixture, MailEnvironmentMasksPasswordsAndRefusesLongTexts) {
  std::string file(472, '\0');
  std::memcpy(file.data() + 48, "mailer", 6);
  std::memcpy(file.data() + 96, "pw", 2);
  file[288] = 25;
  file[304] = 1;
  file[305] = 1;
  file[307] = 1;
  WriteWholeFile(dir.File("alert_env.ctl"), file);

  AlertEnvDialog dialog(*manager, ui, nullptr);
  DialogControls& controls = dialog.Controls();
  auto* password = Control<QLineEdit>(controls, kEnvSmtpPassword);
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);
  EXPECT_EQ(Control<QLineEdit>(controls, kEnvPop3Password)->echoMode(), QLineEdit::Password);
  EXPECT_TRUE(Control<QLineEdit>(controls, kEnvSmtpUser)->isEnabled());
  EXPECT_FALSE(Control<QLineEdit>(controls, kEnvPop3Server)->isEnabled());

  Control<QCheckBox>(controls, kEnvSmtpAuth)->setChecked(false);
  EXPECT_FALSE(Control<QLineEdit>(controls, kEnvSmtpUser)->isEnabled());
  EXPECT_FALSE(Control<QCheckBox>(controls, kEnvSmtpSsl)->isEnabled());

  auto* user = Control<QLineEdit>(controls, kEnvSmtpUser);
  user->setText(QString(47, QLatin1Char('u')));
  EXPECT_FALSE(dialog.Confirm());
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].kind, MessageKind::kError);
  EXPECT_EQ(user->text(), QStringLiteral("mailer"));
  // Nothing was written: the file is the first-start one still.
  EXPECT_EQ(ReadWholeFile(dir.File("alert_env.ctl")).size(), 472u);

  Control<QLineEdit>(controls, kEnvSmtpPort)->setText(QStringLiteral("0"));
  ASSERT_TRUE(dialog.Confirm());
  const std::string saved = ReadWholeFile(dir.File("alert_env.ctl"));
  ASSERT_EQ(saved.size(), 8680u);
  EXPECT_EQ(saved[288], 25);
  EXPECT_EQ(saved[304], 0);
  EXPECT_EQ(std::string(saved.data() + 96), "pw");
}

TEST_F(SettingsDialogFixture, HistoryDeletionSwitchesItsPeriodFields) {
  WriteWholeFile(dir.File("hist_dele.ctl"), "1012" + std::string(76, '0'));
  HistoryDeleteDialog dialog(*manager, ui, nullptr);
  DialogControls& controls = dialog.Controls();
  auto* months = Control<QSpinBox>(controls, kHistMonths);
  EXPECT_EQ(months->value(), 12);
  EXPECT_FALSE(Control<QComboBox>(controls, kHistMonth)->isEnabled());
  EXPECT_FALSE(Control<QWidget>(controls, kHistBackup)->isEnabled());

  Control<QComboBox>(controls, kHistBasis)->setCurrentIndex(kHistBasisYears);
  EXPECT_EQ(Control<QSpinBox>(controls, kHistYears)->value(), 1);
  EXPECT_TRUE(Control<QComboBox>(controls, kHistMonth)->isEnabled());
  EXPECT_TRUE(months->isHidden());
  Control<QSpinBox>(controls, kHistYears)->setValue(3);
  Control<QComboBox>(controls, kHistMonth)->setCurrentIndex(4);
  ASSERT_TRUE(dialog.Confirm());
  EXPECT_EQ(ReadWholeFile(dir.File("hist_dele.ctl")).substr(0, 6), "200305");
}

TEST_F(SettingsDialogFixture, ReportScheduleRefillsOnAModeChange) {
  ReportScheduleDialog dialog(*manager, ui, nullptr);
  DialogControls& controls = dialog.Controls();
  auto* first = Control<QComboBox>(controls, kReportFirst);
  EXPECT_FALSE(first->isEnabled());
  Control<QComboBox>(controls, kReportMode)->setCurrentIndex(3);
  EXPECT_TRUE(first->isEnabled());
  EXPECT_EQ(first->count(), 5);
  EXPECT_EQ(first->currentText(), QStringLiteral("月曜"));
  EXPECT_EQ(Control<QComboBox>(controls, kReportSecond)->currentText(), QStringLiteral("09時"));
  EXPECT_FALSE(Control<QCheckBox>(controls, kReportNoHolidays)->isEnabled());
  ASSERT_TRUE(dialog.Confirm());
  const std::string saved = ReadWholeFile(dir.File("report_post.env"));
  ASSERT_EQ(saved.size(), 280u);
  // Byte 1 tells that the dialog showed "no report" on opening.
  EXPECT_EQ(saved.substr(0, 7), std::string("\x03\x01\x00\x00\x01\x09\x01", 7));
}

TEST_F(SettingsDialogFixture, ReportContentsShowWholeInTheirList) {
  ReportScheduleDialog dialog(*manager, ui, nullptr);
  DialogControls& controls = dialog.Controls();
  Control<QComboBox>(controls, kReportMode)->setCurrentIndex(1);
  dialog.show();
  QApplication::processEvents();
  auto* contents = Control<QComboBox>(controls, kReportContents);
  ASSERT_EQ(contents->count(), 3);
  contents->showPopup();
  QApplication::processEvents();
  const QAbstractItemView* view = contents->view();
  for (int i = 0; i < contents->count(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_LE(view->sizeHintForIndex(view->model()->index(i, 0)).width(),
              view->viewport()->width());
  }
  contents->hidePopup();
}

TEST_F(SettingsDialogFixture, AFileThatCannotBeWrittenKeepsEachDialogOpen) {
  // A folder in place of each settings file: the write fails, the user is told, nothing closes.
  for (const char* name : {"alert_env.ctl", "hist_dele.ctl", "report_post.env"}) {
    ASSERT_EQ(::mkdir(dir.File(name).c_str(), 0700), 0);
  }
  AlertEnvDialog alertEnv(*manager, ui, nullptr);
  EXPECT_FALSE(alertEnv.Confirm());
  HistoryDeleteDialog historyDelete(*manager, ui, nullptr);
  EXPECT_FALSE(historyDelete.Confirm());
  ReportScheduleDialog reportSchedule(*manager, ui, nullptr);
  EXPECT_FALSE(reportSchedule.Confirm());
  ASSERT_EQ(ui.boxes.size(), 3u);
  for (const auto& box : ui.boxes) {
    EXPECT_EQ(box.kind, MessageKind::kError);
    EXPECT_EQ(box.text.rfind(u"ファイルの出力に失敗しました。", 0), 0u);
  }
  EXPECT_NE(ui.boxes[1].text.find(platform::Utf8ToUtf16(dir.File("hist_dele.ctl"))),
            std::u16string::npos);
}

}  // namespace
}  // namespace kestrin
