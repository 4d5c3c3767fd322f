// The search-condition sheet and its small dialogs on the screen: the tabs follow the PING search
// box, a refused OK shows its message with the value in force, the timer lists refill, and the
// port-scan and mail-text dialogs store what their controls show.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <cstring>
#include <memory>

#include "manager/dialogs/qt/port_mail_dialogs.h"
#include "manager/dialogs/qt/search_sheet_dialog.h"
#include "manager/dialogs/search_basic_page.h"
#include "manager/dialogs/search_option_pages.h"
#include "manager/manager.h"
#include "platform/codepage.h"
#include "tests/manager/fake_manager_ui.h"
#include "tests/manager/qt/qt_test_environment.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

struct SearchSheetFixture : ::testing::Test {
  SearchSheetFixture() {
    testing::TestApplication();
    manager = std::make_unique<Manager>(ui);
    manager->folders.settings.install = platform::Utf8ToUtf16(dir.Path());
    manager->record = ControlRecordDefaults(0);
    manager->record.pingSearch = 1;
  }

  std::unique_ptr<SearchSheetDialog> OpenSheet() {
    SearchSheetOpen(*manager, sheet);
    return std::make_unique<SearchSheetDialog>(*manager, ui, sheet, nullptr);
  }

  template <typename W>
  static W* Control(DialogControls& controls, int id) {
    return qobject_cast<W*>(controls.Widget(id));
  }

  testing::TempDir dir;
  testing::FakeManagerUi ui;
  std::unique_ptr<Manager> manager;
  SearchSheet sheet;
};

TEST_F(SearchSheetFixture, PingSearchBoxGreysTheOtherTabs) {
  auto dialog = OpenSheet();
  DialogControls& basic = dialog->Controls(kSearchBasicPage);
  auto* ping = Control<QCheckBox>(basic, kBasicPingSearch);
  ASSERT_TRUE(ping->isChecked());
  EXPECT_TRUE(dialog->Tabs()->isTabEnabled(kSearchOptionPage1));
  Control<QCheckBox>(basic, kBasicHostNames)->setChecked(true);
  ping->click();
  EXPECT_FALSE(dialog->Tabs()->isTabEnabled(kSearchOptionPage1));
  EXPECT_FALSE(dialog->Tabs()->isTabEnabled(kSearchOptionPage2));
  EXPECT_FALSE(Control<QCheckBox>(basic, kBasicHostNames)->isChecked());
  EXPECT_FALSE(Control<QCheckBox>(basic, kBasicHostNames)->isEnabled());
  ping->click();
  EXPECT_TRUE(dialog->Tabs()->isTabEnabled(kSearchOptionPage2));
  EXPECT_TRUE(Control<QCheckBox>(basic, kBasicHostNames)->isEnabled());
  EXPECT_EQ(Control<QLineEdit>(basic, kBasicAdPassword)->echoMode(), QLineEdit::Password);
  EXPECT_FALSE(Control<QLineEdit>(basic, kBasicAdDomain)->isEnabled());
}

TEST_F(SearchSheetFixture, ARefusedSiteNameIsToldAndTheNameInForceComesBack) {
  auto dialog = OpenSheet();
  dialog->Tabs()->setCurrentIndex(kSearchOptionPage1);
  auto* site = Control<QLineEdit>(dialog->Controls(kSearchBasicPage), kBasicSiteName);
  site->setText(QString(39, 'x'));
  EXPECT_FALSE(dialog->Confirm());
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].kind, MessageKind::kError);
  EXPECT_EQ(ui.boxes[0].text, u"システム名称は、38 文字数（半角文字数）以内に収めて下さい。");
  EXPECT_EQ(site->text(), QString("Local Kestrin"));
  EXPECT_EQ(dialog->Tabs()->currentIndex(), kSearchBasicPage);
  site->setText("Branch");
  EXPECT_TRUE(dialog->Confirm());
  EXPECT_STREQ(sheet.copy.siteName, "Branch");
}

TEST_F(SearchSheetFixture, TimerPageRefillsItsIntervalsAndStoresTheChoice) {
  auto dialog = OpenSheet();
  dialog->Tabs()->setCurrentIndex(kSearchOptionPage1);
  DialogControls& page = dialog->Controls(kSearchOptionPage1);
  auto* timer = Control<QCheckBox>(page, kOpt1TimerSearch);
  auto* basis = Control<QComboBox>(page, kOpt1TimerBasis);
  auto* interval = Control<QComboBox>(page, kOpt1TimerInterval);
  EXPECT_FALSE(basis->isEnabled());
  EXPECT_EQ(interval->count(), 4);
  timer->click();
  ASSERT_TRUE(basis->isEnabled());
  basis->setCurrentIndex(kTimerBasisHourOfDay);
  Q_EMIT basis->activated(kTimerBasisHourOfDay);
  ASSERT_EQ(interval->count(), 24);
  EXPECT_EQ(interval->itemText(5), QString::fromUtf8("05時"));
  interval->setCurrentIndex(5);
  ASSERT_TRUE(dialog->Confirm());
  EXPECT_EQ(sheet.copy.timerSearch, 1);
  EXPECT_EQ(sheet.copy.timerBasis, 1);
  EXPECT_EQ(sheet.copy.timerInterval, 5);
}

TEST_F(SearchSheetFixture, TheSheetsOwnDialogsHaveTheirTitlesWithoutStrayBlanks) {
  ControlRecord copy{};
  EXPECT_EQ(PortScanDialog(copy, nullptr).windowTitle(), QStringLiteral("ポートスキャン設定"));
  MailTemplate mail{};
  EXPECT_EQ(MailTemplateDialog(MailTemplateKind::kNewAlerts, mail, nullptr).windowTitle(),
            QStringLiteral("アラートデバイス通知のメール設定"));
  EXPECT_EQ(MailTemplateDialog(MailTemplateKind::kInstallChanges, mail, nullptr).windowTitle(),
            QStringLiteral("構成変更デバイス通知のメール設定"));
}

TEST_F(SearchSheetFixture, PortScanDialogShowsDefaultsAndStoresItsSlots) {
  ControlRecord copy{};
  PortScanDialog dialog(copy, nullptr);
  DialogControls& controls = dialog.Controls();
  EXPECT_EQ(Control<QLineEdit>(controls, 1111)->text(), QString("21"));
  EXPECT_EQ(Control<QLineEdit>(controls, 1114)->text(), QString("110"));
  Control<QCheckBox>(controls, 1105)->setChecked(true);
  Control<QLineEdit>(controls, 1114)->setText("70000");
  dialog.Confirm();
  const auto* bytes = reinterpret_cast<const uint8_t*>(&copy);
  EXPECT_EQ(bytes[67], 1);
  EXPECT_EQ(bytes[64], 0);
  EXPECT_EQ(bytes[17758] | bytes[17759] << 8, 110);
}

TEST_F(SearchSheetFixture, MailTextDialogKeepsWhatFitsTheTemplate) {
  MailTemplate mail{};
  std::strcpy(mail.title, "Old");
  std::strcpy(mail.body, "line1\r\nline2");
  MailTemplateDialog dialog(MailTemplateKind::kNewAlerts, mail, nullptr);
  DialogControls& controls = dialog.Controls();
  EXPECT_EQ(Control<QLineEdit>(controls, 1131)->text(), QString("Old"));
  EXPECT_EQ(Control<QPlainTextEdit>(controls, 1132)->toPlainText(), QString("line1\nline2"));
  Control<QLineEdit>(controls, 1131)->setText(QString(200, 't'));
  dialog.Confirm();
  EXPECT_EQ(std::string(mail.title), std::string(125, 't'));
  EXPECT_EQ(std::string(mail.body), "line1\r\nline2");
}

}  // namespace
}  // namespace kestrin
