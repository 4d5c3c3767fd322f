#include "manager/dialogs/qt/settings_file_dialogs.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "common/settings_files.h"
#include "manager/dialogs/modal_dialog_scope.h"
#include "manager/dialogs/qt/dialog_frame.h"
#include "manager/dialogs/qt/dialog_place.h"
#include "manager/help_page.h"
#include "manager/manager.h"

namespace kestrin {
namespace {

// The mail environment opens 40 pixels above the main window's client area.
constexpr int kAlertEnvTop = -40;

std::u16string InstallFile(const Manager& manager, std::string_view name) {
  return SettingsFilePath(PathArg(manager.folders.settings.install), name);
}

// A label and an edit in one row of a grid, both named in `controls`.
QLineEdit* EditRow(QDialog& dialog, QGridLayout& grid, int row, DialogControls& controls,
                   int labelId, const QString& label, int editId, int limit) {
  auto* text = new QLabel(label, &dialog);
  auto* edit = new QLineEdit(&dialog);
  edit->setMaxLength(limit);
  edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QLatin1Char('M')) * 24);
  text->setBuddy(edit);
  grid.addWidget(text, row, 0);
  grid.addWidget(edit, row, 1);
  if (labelId != 0) controls.Add(labelId, text);
  controls.Add(editId, edit);
  return edit;
}

// A drop-down list whose open list is as wide as its longest item, so that no choice is cut,
// however narrow the box stands in its row.
class WholeItemsList : public QComboBox {
 public:
  using QComboBox::QComboBox;
  void showPopup() override {
    QAbstractItemView* items = view();
    items->setMinimumWidth(items->sizeHintForColumn(0) + 2 * items->frameWidth());
    QComboBox::showPopup();
  }
};

QComboBox* ListRow(QDialog& dialog, QGridLayout& grid, int row, DialogControls& controls,
                   int labelId, const QString& label, int listId) {
  auto* text = new QLabel(label, &dialog);
  auto* list = new WholeItemsList(&dialog);
  // The lists are refilled as the choices change: the box keeps fitting its longest item.
  list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  text->setBuddy(list);
  grid.addWidget(text, row, 0);
  grid.addWidget(list, row, 1);
  if (labelId != 0) controls.Add(labelId, text);
  controls.Add(listId, list);
  return list;
}

QCheckBox* Box(QDialog& dialog, QGridLayout& grid, int row, DialogControls& controls, int id,
               const QString& text) {
  auto* box = new QCheckBox(text, &dialog);
  grid.addWidget(box, row, 0, 1, 2);
  controls.Add(id, box);
  return box;
}

void FillLists(DialogControls& controls, int id, std::initializer_list<const char16_t*> names) {
  ControlStates states;
  for (const char16_t* name : names) states.lists[id].emplace_back(name);
  controls.Apply(states);
}

}  // namespace

// --- mail environment ---

AlertEnvDialog::AlertEnvDialog(Manager& manager, ManagerUi& ui, QWidget* owner)
    : QDialog(owner), ui_(ui), path_(InstallFile(manager, kMailEnvFileName)) {
  setWindowTitle(QStringLiteral("警告通知の環境設定"));
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  layout->addLayout(grid);
  int row = 0;
  EditRow(*this, *grid, row++, controls_, 0, QStringLiteral("メールサーバーアドレス(&S)"),
          kEnvSmtpServer, kEnvTextLimit);
  EditRow(*this, *grid, row++, controls_, 0, QStringLiteral("ポート番号"), kEnvSmtpPort,
          kEnvPortLimit);
  Box(*this, *grid, row++, controls_, kEnvSmtpAuth, QStringLiteral("SMTP認証を必要とする(&A)"));
  ListRow(*this, *grid, row++, controls_, kEnvAuthTypeLabel, QStringLiteral("認証方式"),
          kEnvAuthType);
  EditRow(*this, *grid, row++, controls_, kEnvSmtpUserLabel, QStringLiteral("ユーザーID"),
          kEnvSmtpUser, kEnvTextLimit);
  EditRow(*this, *grid, row++, controls_, kEnvSmtpPasswordLabel, QStringLiteral("パスワード"),
          kEnvSmtpPassword, kEnvTextLimit)
      ->setEchoMode(QLineEdit::Password);
  Box(*this, *grid, row++, controls_, kEnvSmtpSsl, QStringLiteral("SMTP/SSL暗号を実施(&L)"));
  ListRow(*this, *grid, row++, controls_, kEnvSslTypeLabel, QStringLiteral("SSL方式"), kEnvSslType);
  EditRow(*this, *grid, row++, controls_, kEnvSslPortLabel, QStringLiteral("SSLポート番号"),
          kEnvSslPort, kEnvPortLimit);
  Box(*this, *grid, row++, controls_, kEnvUsesPop3, QStringLiteral("POP3サーバーを設定する  "));
  EditRow(*this, *grid, row++, controls_, kEnvPop3ServerLabel, QStringLiteral("POP3サーバー"),
          kEnvPop3Server, kEnvTextLimit);
  EditRow(*this, *grid, row++, controls_, kEnvPop3PortLabel, QStringLiteral("ポート番号"),
          kEnvPop3Port, kEnvPortLimit);
  EditRow(*this, *grid, row++, controls_, kEnvPop3UserLabel, QStringLiteral("ユーザーID"),
          kEnvPop3User, kEnvTextLimit);
  EditRow(*this, *grid, row++, controls_, kEnvPop3PasswordLabel, QStringLiteral("パスワード"),
          kEnvPop3Password, kEnvTextLimit)
      ->setEchoMode(QLineEdit::Password);
  Box(*this, *grid, row++, controls_, kEnvPopBeforeSmtp,
      QStringLiteral("POP before SMTPを利用する(&B)"));
  Box(*this, *grid, row++, controls_, kEnvApop, QStringLiteral("APOPを使用する(&E)"));
  Box(*this, *grid, row++, controls_, kEnvPop3Ssl, QStringLiteral("POP3/SSL暗号を実施(&W)"));
  EditRow(*this, *grid, row++, controls_, kEnvPop3SslPortLabel,
          QStringLiteral("POP3/SSLポート番号"), kEnvPop3SslPort, kEnvPortLimit);
  EditRow(*this, *grid, row++, controls_, 0, QStringLiteral("送信者"), kEnvSender, kEnvTextLimit);
  EditRow(*this, *grid, row++, controls_, 0, QStringLiteral("宛先"), kEnvRecipient, kEnvTextLimit);
  EditRow(*this, *grid, row++, controls_, 0, QStringLiteral("CC"), kEnvCc, kEnvCopyLimit);
  EditRow(*this, *grid, row++, controls_, 0, QStringLiteral("BCC"), kEnvBcc, kEnvCopyLimit);
  FillLists(controls_, kEnvAuthType, {kAuthTypeNames[0], kAuthTypeNames[1], kAuthTypeNames[2]});
  FillLists(controls_, kEnvSslType, {kSslTypeNames[0], kSslTypeNames[1]});

  auto* buttons = new QHBoxLayout;
  layout->addLayout(buttons);
  const DialogButtons row3 = DialogButtonRow(*this, *buttons, true);
  connect(row3.ok, &QPushButton::clicked, this, [this] {
    if (Confirm()) accept();
  });
  connect(row3.help, &QPushButton::clicked, this,
          [&manager] { HelpPageOpen(manager, "H0503DLG・警告通知設定.HTM"); });
  for (int id : {kEnvSmtpAuth, kEnvSmtpSsl, kEnvUsesPop3, kEnvPopBeforeSmtp, kEnvPop3Ssl}) {
    connect(static_cast<QCheckBox*>(controls_.Widget(id)), &QCheckBox::toggled, this,
            [this] { Refresh(); });
  }

  DialogValues values;
  AlertEnvLoad(PathArg(path_), form_, values);
  controls_.Write(values);
  Refresh();
}

void AlertEnvDialog::Refresh() { controls_.Apply(AlertEnvStates(controls_.Values())); }

bool AlertEnvDialog::Confirm() {
  if (DialogRefused(ui_, controls_, AlertEnvApply(form_, controls_.Values()))) return false;
  uint32_t error = 0;
  const int result = AlertEnvSave(PathArg(path_), form_, &error);
  return !DialogRefused(ui_, controls_, FileWriteRefused(result, error, path_, 0));
}

// --- history deletion ---

HistoryDeleteDialog::HistoryDeleteDialog(Manager& manager, ManagerUi& ui, QWidget* owner)
    : QDialog(owner), ui_(ui), path_(InstallFile(manager, kHistoryDeleteFileName)) {
  setWindowTitle(QStringLiteral("検索履歴の削除設定"));
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  layout->addLayout(grid);
  auto* basis = ListRow(*this, *grid, 0, controls_, 0,
                        QStringLiteral("検索履歴の保管期間の基準(&B)"), kHistBasis);
  auto* backupLabel = new QLabel(QStringLiteral("削除データ"), this);
  controls_.Add(kHistBackupLabel, backupLabel);
  grid->addWidget(backupLabel, 1, 0);
  auto* radios = new QHBoxLayout;
  auto* backup = new QRadioButton(QStringLiteral("バックアップする(&S)"), this);
  auto* noBackup = new QRadioButton(QStringLiteral("バックアップしない(&N)"), this);
  radios->addWidget(backup);
  radios->addWidget(noBackup);
  grid->addLayout(radios, 1, 1);
  controls_.Add(kHistBackup, backup);
  controls_.Add(kHistNoBackup, noBackup);

  // The years and the months share one place; only one set is shown.
  auto addPeriod = [&](int labelId, const QString& label, int editId, int upDownId, int low,
                       int high, int unitId, const QString& unit) {
    auto* text = new QLabel(label, this);
    auto* spin = new QSpinBox(this);
    spin->setRange(low, high);
    auto* unitText = new QLabel(unit, this);
    text->setBuddy(spin);
    grid->addWidget(text, 2, 0);
    auto* line = new QHBoxLayout;
    line->addWidget(spin);
    line->addWidget(unitText);
    line->addStretch();
    grid->addLayout(line, 2, 1);
    controls_.Add(labelId, text);
    controls_.Add(editId, spin);
    controls_.Add(upDownId, spin);
    controls_.Add(unitId, unitText);
  };
  addPeriod(kHistYearsLabel, QStringLiteral("保持する期間(&Y)"), kHistYears, kHistYearsUpDown, 1, 5,
            kHistYearsUnit, QStringLiteral("年間"));
  addPeriod(kHistMonthsLabel, QStringLiteral("保持する期間(&D)"), kHistMonths, kHistMonthsUpDown, 6,
            18, kHistMonthsUnit, QStringLiteral("月間"));
  ListRow(*this, *grid, 3, controls_, kHistMonthLabel, QStringLiteral("削除実行月"), kHistMonth);

  auto* buttons = new QHBoxLayout;
  layout->addLayout(buttons);
  const DialogButtons row = DialogButtonRow(*this, *buttons, true);
  connect(row.ok, &QPushButton::clicked, this, [this] {
    if (Confirm()) accept();
  });
  connect(row.help, &QPushButton::clicked, this,
          [&manager] { HelpPageOpen(manager, "H0504DLG・履歴削除設定.HTM"); });
  connect(basis, &QComboBox::currentIndexChanged, this, [this] { BasisChosen(); });

  controls_.Apply(HistoryDeleteLists());
  DialogValues values;
  HistoryDeleteLoad(PathArg(path_), form_, values);
  controls_.Write(values);
  controls_.Apply(HistoryDeleteStates(form_));
}

void HistoryDeleteDialog::BasisChosen() {
  DialogValues values;
  controls_.Read(values);
  if (!HistoryDeleteBasisChange(form_, values)) return;
  controls_.Write(values);
  controls_.Apply(HistoryDeleteStates(form_));
}

bool HistoryDeleteDialog::Confirm() {
  DialogValues values;
  controls_.Read(values);
  HistoryDeleteApply(form_, values);
  uint32_t error = 0;
  const int result = HistoryDeleteSave(PathArg(path_), form_, &error);
  return !DialogRefused(ui_, controls_, FileWriteRefused(result, error, path_, 0));
}

// --- report schedule ---

ReportScheduleDialog::ReportScheduleDialog(Manager& manager, ManagerUi& ui, QWidget* owner)
    : QDialog(owner), ui_(ui), path_(InstallFile(manager, kReportScheduleFileName)) {
  setWindowTitle(QStringLiteral("検知デバイスのレポート出力設定"));
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  layout->addLayout(grid);
  auto* mode = ListRow(*this, *grid, 0, controls_, 0, QStringLiteral("レポート出力の実行区分(&B)"),
                       kReportMode);
  ListRow(*this, *grid, 1, controls_, kReportFirstLabel, QString(), kReportFirst);
  ListRow(*this, *grid, 2, controls_, kReportSecondLabel, QString(), kReportSecond);
  Box(*this, *grid, 3, controls_, kReportNoHolidays,
      QStringLiteral("休日はレポート出力を停止する(&S)"));
  ListRow(*this, *grid, 4, controls_, kReportContentsLabel,
          QStringLiteral("レポート出力の出力要件(&L)"), kReportContents);

  auto* buttons = new QHBoxLayout;
  layout->addLayout(buttons);
  const DialogButtons row = DialogButtonRow(*this, *buttons, true);
  connect(row.ok, &QPushButton::clicked, this, [this] {
    if (Confirm()) accept();
  });
  connect(row.help, &QPushButton::clicked, this,
          [&manager] { HelpPageOpen(manager, "H0702スケジュール設定.HTM"); });
  connect(mode, &QComboBox::currentIndexChanged, this, [this] { ModeChosen(); });

  ReportScheduleLoad(PathArg(path_), form_);
  DialogValues values;
  ControlStates states;
  ReportScheduleFill(form_, values, states);
  controls_.Apply(states);
  controls_.Write(values);
}

void ReportScheduleDialog::ModeChosen() {
  DialogValues values;
  controls_.Read(values);
  ControlStates states;
  if (!ReportScheduleModeChange(form_, values, states)) return;
  controls_.Apply(states);
  controls_.Write(values);
}

bool ReportScheduleDialog::Confirm() {
  DialogValues values;
  controls_.Read(values);
  StampRecordW now{};
  StampNowW(&now);
  ReportScheduleApply(form_, values, now);
  uint32_t error = 0;
  const int result = ReportScheduleSave(PathArg(path_), form_, &error);
  return !DialogRefused(ui_, controls_, FileWriteRefused(result, error, path_, 0));
}

// --- runners ---

int RunAlertEnvDialog(Manager& manager, ManagerUi& ui, QWidget* owner, DialogParams&) {
  const ModalDialogScope modal(manager);
  AlertEnvDialog dialog(manager, ui, owner);
  DialogPlace(dialog, owner, kAlertEnvTop);
  return dialog.exec() == QDialog::Accepted ? kDialogOk : kDialogCancelled;
}

int RunHistoryDeleteDialog(Manager& manager, ManagerUi& ui, QWidget* owner, DialogParams&) {
  const ModalDialogScope modal(manager);
  HistoryDeleteDialog dialog(manager, ui, owner);
  DialogPlace(dialog, owner, kDialogTopBelowOwner);
  return dialog.exec() == QDialog::Accepted ? kDialogOk : kDialogCancelled;
}

int RunReportScheduleDialog(Manager& manager, ManagerUi& ui, QWidget* owner, DialogParams&) {
  const ModalDialogScope modal(manager);
  ReportScheduleDialog dialog(manager, ui, owner);
  DialogPlace(dialog, owner, kDialogTopBelowOwner);
  return dialog.exec() == QDialog::Accepted ? kDialogOk : kDialogCancelled;
}

}  // namespace kestrin
