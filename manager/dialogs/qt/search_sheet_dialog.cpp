#include "manager/dialogs/qt/search_sheet_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <vector>

#include "common/stamp.h"
#include "manager/dialogs/modal_dialog_scope.h"
#include "manager/dialogs/qt/dialog_frame.h"
#include "manager/dialogs/qt/dialog_place.h"
#include "manager/dialogs/qt/port_mail_dialogs.h"
#include "manager/dialogs/search_basic_page.h"
#include "manager/dialogs/search_option_pages.h"
#include "manager/help_page.h"

namespace kestrin {
namespace {

// The sheet opens 40 pixels above the top of the main window's client area.
constexpr int kSheetTop = -40;
constexpr char kSheetHelpPage[] = "H0502DLG・検索条件の登録.HTM";

// Builds one page's widgets into a grid, naming each in the page's controls.
class PageBuilder {
 public:
  PageBuilder(QWidget& page, DialogControls& controls)
      : page_(page), controls_(controls), grid_(new QGridLayout(&page)) {}

  QCheckBox* Box(int id, const QString& text, int indent = 0) {
    auto* box = new QCheckBox(text, &page_);
    grid_->addWidget(box, row_++, indent, 1, kColumns - indent);
    controls_.Add(id, box);
    boxes_.push_back(id);
    return box;
  }

  QLineEdit* Edit(int labelId, const QString& label, int id, int limit, int indent = 0) {
    auto* text = new QLabel(label, &page_);
    auto* edit = new QLineEdit(&page_);
    edit->setMaxLength(limit);
    text->setBuddy(edit);
    grid_->addWidget(text, row_, indent, 1, kLabelColumns - indent);
    grid_->addWidget(edit, row_++, kLabelColumns, 1, kColumns - kLabelColumns);
    if (labelId != 0) controls_.Add(labelId, text);
    controls_.Add(id, edit);
    lastLabel_ = text;
    return edit;
  }

  QComboBox* List(int labelId, const QString& label, int id, int indent = 0) {
    auto* text = new QLabel(label, &page_);
    auto* list = new QComboBox(&page_);
    text->setBuddy(list);
    grid_->addWidget(text, row_, indent, 1, kLabelColumns - indent);
    grid_->addWidget(list, row_++, kLabelColumns, 1, kColumns - kLabelColumns);
    if (labelId != 0) controls_.Add(labelId, text);
    controls_.Add(id, list);
    return list;
  }

  QPushButton* Button(int id, const QString& text, int indent = 0) {
    auto* button = new QPushButton(text, &page_);
    grid_->addWidget(button, row_++, indent, 1, 1, Qt::AlignLeft);
    controls_.Add(id, button);
    return button;
  }

  // Ends the page; returns its boxes' ids.
  std::vector<int> Finish() {
    grid_->setRowStretch(row_, 1);
    return boxes_;
  }
  QLabel* LastLabel() const { return lastLabel_; }

 private:
  static constexpr int kColumns = 4;
  static constexpr int kLabelColumns = 2;
  QWidget& page_;
  DialogControls& controls_;
  QGridLayout* grid_;
  int row_ = 0;
  std::vector<int> boxes_;
  QLabel* lastLabel_ = nullptr;
};

std::vector<int> BuildBasicPage(QWidget& page, DialogControls& controls) {
  PageBuilder build(page, controls);
  build.Box(kBasicArpConsistency,
            QStringLiteral("スイッチングハブ ARPテーブルの整合性を確保する(&I)"));
  build.Box(kBasicPingSearch,
            QStringLiteral("スイッチングハブにリンクしたデバイスのPING検索を実施する(&S)"));
  build.Box(kBasicHostNames,
            QStringLiteral("検知デバイスのネットワークホスト名の解決を実施する(&H)"), 1);
  build.Box(kBasicShowLostDevices,
            QStringLiteral("スイッチングハブにリンクしたデバイスのダウン状態を表示する(&L)"), 1);
  build.Box(kBasicScanOnlyPingAnswered,
            QStringLiteral("オプションスキャンはPingに応答した機器のみ実施する(&O)"), 1);
  build.Box(kBasicNotifyUnreachable,
            QStringLiteral("接続確認できないスイッチングハブを管理者に通知する(&E)"));
  build.Box(kBasicHighlightNew, QStringLiteral("新規端末は強調表示する(&B)"));
  build.Box(kBasicHighlightRed, QStringLiteral("強調文字色を赤色で表示する(&G)"), 1);
  build.Edit(0, QStringLiteral("システムの名称(&N)"), kBasicSiteName, kBasicNameEditLimit);
  build.Edit(0, QStringLiteral("SNMP通信のリトライ回数(&C)"), kBasicSnmpRetries,
             kBasicRetriesEditLimit);
  build.Edit(0, QStringLiteral("SNMP通信のタイムアウト値(&T)  秒"), kBasicSnmpTimeout,
             kBasicTimeoutEditLimit);
  build.Edit(0, QStringLiteral("読み取りコミュニティ名"), kBasicReadCommunity, kBasicNameEditLimit);
  build.Edit(0, QStringLiteral("書き込みコミュニティ名"), kBasicWriteCommunity,
             kBasicNameEditLimit);
  build.Box(kBasicActiveDirectory, QStringLiteral("ActiveDirectoryへの動的接続を実施する(&A)"));
  // The Active Directory connection is not offered: its labels stay greyed with their edits.
  const QString labels[] = {QStringLiteral("ドメイン名"), QStringLiteral("管理者"),
                            QStringLiteral("パスワード")};
  const int edits[] = {kBasicAdDomain, kBasicAdUser, kBasicAdPassword};
  for (int i = 0; i < 3; ++i) {
    QLineEdit* edit = build.Edit(0, labels[i], edits[i], kBasicNameEditLimit, 1);
    build.LastLabel()->setEnabled(false);
    if (edits[i] == kBasicAdPassword) edit->setEchoMode(QLineEdit::Password);
  }
  return build.Finish();
}

std::vector<int> BuildOption1Page(QWidget& page, DialogControls& controls) {
  PageBuilder build(page, controls);
  build.Box(kOpt1TimerSearch, QStringLiteral("タイムスキャンを実施する(&T)"));
  build.List(kOpt1BasisLabel, QStringLiteral("スキャンの基準時間(&B)"), kOpt1TimerBasis, 1);
  build.List(kOpt1IntervalLabel, QStringLiteral("スキャン間隔(&I)"), kOpt1TimerInterval, 1);
  build.Box(kOpt1WindowsExtendedScan, QStringLiteral("Windows拡張スキャンを実施(&E)"));
  build.Box(kOpt1WindowsNameScan, QStringLiteral("Windowsネームスキャンを実施(&W)"));
  build.Box(kOpt1SnmpScan, QStringLiteral("SNMPスキャンを実施(&S)"), 1);
  build.Box(kOpt1SnmpResourceScan, QStringLiteral("SNMPでのリソース情報の取得を実施(&D)"), 1);
  build.List(kOpt1DiskUnitLabel, QStringLiteral("ディスクユニットサイズ(&U)"), kOpt1DiskUnit, 1);
  build.Box(kOpt1WarningNotice, QStringLiteral("警告レベル超えを管理者に通知する(&L)"), 1);
  build.Edit(kOpt1LevelLabelFirst, QStringLiteral("CPU使用率 (%)"), kOpt1CpuLevel, kLevelEditLimit,
             1);
  build.Edit(kOpt1LevelLabelFirst + 1, QStringLiteral("メモリ使用率 (%)"), kOpt1MemoryLevel,
             kLevelEditLimit, 1);
  build.Edit(kOpt1LevelLabelFirst + 2, QStringLiteral("ストレージ使用率 (%)"), kOpt1StorageLevel,
             kLevelEditLimit, 1);
  build.Edit(kOpt1LevelLabelFirst + 3, QStringLiteral("実行プロセス数"), kOpt1ProcessLevel,
             kProcessEditLimit, 1);
  build.Box(kOpt1FingerPrintScan, QStringLiteral("FingerPrintスキャンを実施(&F)"));
  build.Box(kOpt1PortScan, QStringLiteral("検知端末のポートスキャンを実施(&P)"));
  build.Button(kOpt1PortScanServices, QStringLiteral("ポート登録(&R)"), 1);
  build.Box(kOpt1NotifyNewAlerts, QStringLiteral("新規アラート端末を管理者に通知する(&A)"));
  build.Box(kOpt1NotifyByMail, QStringLiteral("指定のメールアドレスに送信する(&M)"), 1);
  build.Button(kOpt1AlertMailText, QStringLiteral("メール設定(&G)"), 1);
  build.Box(kOpt1NotifyByQueue, QStringLiteral("MSMQを利用して管理端末に通知する(&Q)"), 1);
  return build.Finish();
}

std::vector<int> BuildOption2Page(QWidget& page, DialogControls& controls) {
  PageBuilder build(page, controls);
  build.Box(kOpt2SystemInfo, QStringLiteral("検知端末のシステム情報を取得する(&T)"));
  build.Box(kOpt2Software, QStringLiteral("インストール済みソフトウェアの情報を取得する(&S)"), 1);
  build.Box(kOpt2InstallChangeMail,
            QStringLiteral("インストール情報の変化を管理者にメールで通知する(&M)"), 1);
  build.Button(kOpt2ChangeMailText, QStringLiteral("メール設定(&G)"), 1);
  return build.Finish();
}

}  // namespace

SearchSheetDialog::SearchSheetDialog(Manager& manager, ManagerUi& ui, SearchSheet& sheet,
                                     QWidget* owner)
    : QDialog(owner), manager_(manager), ui_(ui), sheet_(sheet), tabs_(new QTabWidget(this)) {
  setWindowTitle(QStringLiteral("検索条件の登録"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs_);
  const QString titles[] = {QStringLiteral("  基 本 設 定    "),
                            QStringLiteral("  拡 張 設 定１  "),
                            QStringLiteral("  拡 張 設 定２  ")};
  std::vector<int> (*builders[])(QWidget&, DialogControls&) = {BuildBasicPage, BuildOption1Page,
                                                               BuildOption2Page};
  // Boxes and lists run their rules; the buttons open the sheet's small dialogs.
  for (int page = 0; page < kSearchSheetPages; ++page) {
    auto* widget = new QWidget(tabs_);
    for (const int id : builders[page](*widget, Controls(page))) {
      connect(static_cast<QCheckBox*>(Controls(page).Widget(id)), &QCheckBox::clicked, this,
              [this, page, id] { Command(page, id); });
    }
    tabs_->addTab(widget, titles[page]);
  }

  auto* buttons = new QHBoxLayout;
  layout->addLayout(buttons);
  const DialogButtons row = DialogButtonRow(*this, *buttons, true);
  row.cancel->setText(QStringLiteral("キャンセル"));
  connect(row.ok, &QPushButton::clicked, this, [this] {
    if (Confirm()) accept();
  });
  connect(row.help, &QPushButton::clicked, this,
          [this] { HelpPageOpen(manager_, kSheetHelpPage); });

  auto* basis = static_cast<QComboBox*>(Controls(kSearchOptionPage1).Widget(kOpt1TimerBasis));
  connect(basis, &QComboBox::activated, this,
          [this] { Command(kSearchOptionPage1, kOpt1TimerBasis); });
  connect(static_cast<QPushButton*>(Controls(kSearchOptionPage1).Widget(kOpt1PortScanServices)),
          &QPushButton::clicked, this, [this] { OpenPortScan(); });
  connect(static_cast<QPushButton*>(Controls(kSearchOptionPage1).Widget(kOpt1AlertMailText)),
          &QPushButton::clicked, this, [this] { OpenMailText(kSearchOptionPage1); });
  connect(static_cast<QPushButton*>(Controls(kSearchOptionPage2).Widget(kOpt2ChangeMailText)),
          &QPushButton::clicked, this, [this] { OpenMailText(kSearchOptionPage2); });

  PageShown(kSearchBasicPage);
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int page) { PageShown(page); });
  DialogPlace(*this, owner, kSheetTop);
}

void SearchSheetDialog::PageShown(int page) {
  if (page < 0 || page >= kSearchSheetPages || sheet_.pageShown[static_cast<size_t>(page)]) {
    return;
  }
  SearchSheetShowPage(sheet_, page);
  Show(page);
}

void SearchSheetDialog::Show(int page) {
  const SheetPage& state = sheet_.pages[static_cast<size_t>(page)];
  Controls(page).Apply(state.states);
  Controls(page).Write(state.values);
  for (int tab = 0; tab < kSearchSheetPages; ++tab) {
    tabs_->setTabEnabled(tab, !SearchSheetTabGreyed(sheet_, tab));
  }
}

void SearchSheetDialog::Command(int page, int controlId) {
  SheetPage& state = sheet_.pages[static_cast<size_t>(page)];
  Controls(page).Read(state.values);
  SearchSheetCommand(sheet_, page, controlId);
  Show(page);
}

bool SearchSheetDialog::Confirm() {
  for (int page = 0; page < kSearchSheetPages; ++page) {
    if (sheet_.pageShown[static_cast<size_t>(page)]) {
      Controls(page).Read(sheet_.pages[static_cast<size_t>(page)].values);
    }
  }
  DialogRefusal refusal;
  const int refused = SearchSheetApply(manager_, sheet_, StampNowSeconds(), refusal);
  if (refused < 0) return true;
  tabs_->setCurrentIndex(refused);
  Controls(refused).Write(sheet_.pages[static_cast<size_t>(refused)].values);
  DialogRefusalShow(ui_, Controls(refused), refusal);
  return false;
}

void SearchSheetDialog::OpenPortScan() {
  PortScanDialog dialog(sheet_.copy, this);
  dialog.exec();
}

void SearchSheetDialog::OpenMailText(int page) {
  const bool alert = page == kSearchOptionPage1;
  MailTemplateDialog dialog(
      alert ? MailTemplateKind::kNewAlerts : MailTemplateKind::kInstallChanges,
      alert ? sheet_.alertMail : sheet_.changeMail, this);
  dialog.exec();
}

int RunSearchConditions(Manager& manager, ManagerUi& ui, QWidget* owner, DialogParams&) {
  const ModalDialogScope modal(manager);
  SearchSheet sheet;
  SearchSheetOpen(manager, sheet);
  SearchSheetDialog dialog(manager, ui, sheet, owner);
  const bool accepted = dialog.exec() == QDialog::Accepted;
  if (!accepted) SearchSheetCancel(sheet);
  SearchSheetEnd(manager, sheet, StampNowSeconds());
  return accepted ? kDialogOk : kDialogCancelled;
}

}  // namespace kestrin
