#include "manager/dialogs/qt/device_settings_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "manager/dialogs/modal_dialog_scope.h"
#include "manager/dialogs/qt/dialog_frame.h"
#include "manager/dialogs/qt/dialog_place.h"
#include "manager/dialogs/resource_warning_settings.h"
#include "manager/dialogs/server_scan_settings.h"
#include "manager/help_page.h"
#include "manager/manager.h"

namespace kestrin {
namespace {

QLineEdit* Edit(QWidget* parent, DialogControls& controls, int id, int limit) {
  auto* edit = new QLineEdit(parent);
  edit->setMaxLength(limit);
  controls.Add(id, edit);
  return edit;
}

QCheckBox* Box(QWidget* parent, DialogControls& controls, int id, const QString& text) {
  auto* box = new QCheckBox(text, parent);
  controls.Add(id, box);
  return box;
}

QLabel* Label(QWidget* parent, DialogControls& controls, int id, const QString& text) {
  auto* label = new QLabel(text, parent);
  if (id != 0) controls.Add(id, label);
  return label;
}

// An interval in minutes with its up-down. A number typed stays as typed, also outside the
// range: OK then refuses it with a message that names the range, where a spin box of the range
// alone showed "1" and took its last value in silence. The arrows keep within the range, and the
// tooltip names it.
class IntervalSpinBox : public QSpinBox {
 public:
  IntervalSpinBox(QWidget* parent, int low, int high) : QSpinBox(parent), low_(low), high_(high) {
    setRange(0, 999);
    setToolTip(QStringLiteral("%1 ～ %2").arg(low).arg(high));
  }

  void stepBy(int steps) override { setValue(std::clamp(value() + steps, low_, high_)); }

 protected:
  StepEnabled stepEnabled() const override {
    StepEnabled enabled = StepNone;
    if (value() > low_) enabled |= StepDownEnabled;
    if (value() < high_) enabled |= StepUpEnabled;
    return enabled;
  }

 private:
  int low_;
  int high_;
};

QSpinBox* Interval(QWidget* parent, DialogControls& controls, int editId, int upDownId, int low,
                   int high) {
  auto* spin = new IntervalSpinBox(parent, low, high);
  controls.Add(editId, spin);
  controls.Add(upDownId, spin);
  return spin;
}

// The sender, recipient, CC and BCC rows of a mail block and its text button.
QPushButton* MailRows(QWidget* parent, QGridLayout& grid, int row, DialogControls& controls,
                      int senderId, int textButtonId) {
  const QString names[] = {QStringLiteral("送信者"), QStringLiteral("宛先"), QStringLiteral("CC"),
                           QStringLiteral("BCC")};
  for (int i = 0; i < 4; ++i) {
    grid.addWidget(new QLabel(names[i], parent), row + i, 0);
    grid.addWidget(Edit(parent, controls, senderId + i, i < 2 ? kMailAddressLimit : kMailCopyLimit),
                   row + i, 1, 1, 3);
  }
  auto* button = new QPushButton(QStringLiteral("メール本文"), parent);
  controls.Add(textButtonId, button);
  grid.addWidget(button, row + 4, 1);
  return button;
}

void OkCancel(QDialog& dialog, QVBoxLayout& layout, bool help, const std::function<void()>& ok,
              const std::function<void()>& onHelp = {}) {
  auto* row = new QHBoxLayout;
  layout.addLayout(row);
  const DialogButtons buttons = DialogButtonRow(dialog, *row, help);
  QObject::connect(buttons.ok, &QPushButton::clicked, &dialog, ok);
  if (buttons.help != nullptr && onHelp) {
    QObject::connect(buttons.help, &QPushButton::clicked, &dialog, onHelp);
  }
}

void ConnectBoxes(QDialog& dialog, DialogControls& controls, std::initializer_list<int> ids,
                  const std::function<void(int)>& clicked) {
  for (int id : ids) {
    auto* box = qobject_cast<QCheckBox*>(controls.Widget(id));
    QObject::connect(box, &QCheckBox::toggled, &dialog, [clicked, id] { clicked(id); });
  }
}

}  // namespace

int RunSubDialog(QDialog& dialog, QWidget* owner) {
  DialogPlace(dialog, owner, kDialogTopBelowOwner);
  return dialog.exec() == QDialog::Accepted ? kDialogOk : kDialogCancelled;
}

// --- device settings ---

DeviceSettingsDialog::DeviceSettingsDialog(Manager& manager, ManagerUi& ui, QWidget* owner,
                                           uint32_t deviceKey)
    : QDialog(owner), manager_(manager), ui_(ui), owner_(owner) {
  setWindowTitle(QStringLiteral("デバイス固有の設定"));
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  layout->addLayout(grid);
  int row = 0;
  auto addStatic = [&](const QString& name, int id) {
    grid->addWidget(new QLabel(name, this), row, 0);
    grid->addWidget(Label(this, controls_, id, QString()), row++, 1, 1, 3);
  };
  addStatic(QStringLiteral("ホスト名"), kDevHostName);
  addStatic(QStringLiteral("コンピュータ名"), kDevComputerName);
  addStatic(QStringLiteral("IPアドレス"), kDevAddress);
  auto addEdit = [&](const QString& name, int id) {
    auto* label = new QLabel(name, this);
    QLineEdit* edit = Edit(this, controls_, id, 64);
    edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QLatin1Char('M')) * 24);
    label->setBuddy(edit);
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row++, 1, 1, 3);
  };
  addEdit(QStringLiteral("本デバイスの管理者(&A)"), kDevAdministrator);
  addEdit(QStringLiteral("読み取りコミュニティ"), kDevReadCommunity);
  addEdit(QStringLiteral("書き込みコミュニティ"), kDevWriteCommunity);
  auto addBox = [&](int id, const QString& text) {
    grid->addWidget(Box(this, controls_, id, text), row++, 0, 1, 4);
  };
  addBox(kDevTerminalInfo, QStringLiteral("Windows端末情報を取得する(&T)"));
  addBox(kDevSoftware, QStringLiteral("インストールソフトウェア情報を取得する(&I)"));
  addBox(kDevAntivirus, QStringLiteral("AntiVirusソフトウェア情報を取得する(&K)"));
  grid->addWidget(Label(this, controls_, kDevResourceGroup, QStringLiteral("リモートリソース")),
                  row++, 0, 1, 4);
  addBox(kDevHostResources, QStringLiteral("ホストリソース情報を取得する(&H)"));
  auto* resourceButton = new QPushButton(QStringLiteral("拡張設定(&E)"), this);
  controls_.Add(kDevResourceSettings, resourceButton);
  grid->addWidget(resourceButton, row++, 1);
  grid->addWidget(
      Label(this, controls_, kDevDiskUnitLabel, QStringLiteral("ディスクユニットサイズ")), row, 0);
  auto* unit = new QComboBox(this);
  controls_.Add(kDevDiskUnit, unit);
  grid->addWidget(unit, row++, 1);
  grid->addWidget(Label(this, controls_, kDevIntervalLabel, QStringLiteral("スキャン間隔")), row,
                  0);
  grid->addWidget(Interval(this, controls_, kDevScanInterval, kDevScanIntervalUpDown, 5, 250),
                  row++, 1);
  addBox(kDevShareSecurity, QStringLiteral("共有情報のセキュリティレベルを検証する(&L)"));
  addBox(kDevServer, QStringLiteral("本デバイスをサーバー機として登録(&S)"));
  addBox(kDevServerSearch, QStringLiteral("サーバー機としての拡張検索を有効にする(&O)"));
  auto* serverButton = new QPushButton(QStringLiteral("拡張設定(&P)"), this);
  controls_.Add(kDevServerSettings, serverButton);
  grid->addWidget(serverButton, row++, 1);
  OkCancel(
      *this, *layout, true,
      [this] {
        if (Confirm()) accept();
      },
      [&manager] { HelpPageOpen(manager, "H0506DLG・デバイス詳細.HTM"); });
  connect(resourceButton, &QPushButton::clicked, this, [this] { OpenResourceWarnings(); });
  connect(serverButton, &QPushButton::clicked, this, [this] { OpenServerScan(); });

  DialogValues values;
  opened_ = DeviceSettingsOpen(manager, deviceKey, form_, values);
  if (!opened_) return;
  controls_.Apply(DeviceSettingsStates(form_, values));
  controls_.Write(values);
  controls_.Apply(DeviceSettingsStates(form_, values));
  ConnectBoxes(*this, controls_,
               {kDevTerminalInfo, kDevSoftware, kDevAntivirus, kDevHostResources, kDevServer,
                kDevServerSearch},
               [this](int id) { BoxClicked(id); });
}

void DeviceSettingsDialog::BoxClicked(int control) {
  DialogValues values;
  controls_.Read(values);
  DeviceSettingsBoxClicked(form_, values, control);
  controls_.Write(values);
  Refresh();
}

void DeviceSettingsDialog::Refresh() {
  DialogValues values;
  controls_.Read(values);
  ControlStates states = DeviceSettingsStates(form_, values);
  states.lists.clear();
  controls_.Apply(states);
}

void DeviceSettingsDialog::OpenServerScan() {
  ServerScanDialog dialog(ui_, this, owner_, form_);
  RunSubDialog(dialog, owner_);
}

void DeviceSettingsDialog::OpenResourceWarnings() {
  ResourceWarningDialog dialog(manager_, ui_, this, owner_, form_);
  RunSubDialog(dialog, owner_);
}

bool DeviceSettingsDialog::Confirm() {
  return !DialogRefused(ui_, controls_, DeviceSettingsApply(form_, controls_.Values()));
}

// --- server scan ---

ServerScanDialog::ServerScanDialog(ManagerUi& ui, QWidget* parent, QWidget* owner,
                                   DeviceSettingsForm& form)
    : QDialog(parent), ui_(ui), owner_(owner), form_(form) {
  setWindowTitle(QStringLiteral("サーバー固有の拡張検索の検索設定"));
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  layout->addLayout(grid);
  grid->addWidget(
      Box(this, controls_, kScanOn, QStringLiteral("サーバー固有のオプションスキャンを実行する")),
      0, 0, 1, 4);
  const QString services[kScanServices] = {
      QStringLiteral("FTPスキャンを実施する"),   QStringLiteral("TELNETスキャンを実施する"),
      QStringLiteral("SMTPスキャンを実施する"),  QStringLiteral("POP3スキャンを実施する"),
      QStringLiteral("HTTPスキャンを実施する"),  QStringLiteral("USER1スキャンを実施する"),
      QStringLiteral("USER2スキャンを実施する"), QStringLiteral("USER3スキャンを実施する")};
  int row = 1;
  for (int i = 0; i < kScanServices; ++i, ++row) {
    grid->addWidget(Box(this, controls_, kScanFtp + i, services[i]), row, 0, 1, 2);
    grid->addWidget(Label(this, controls_, kScanPortLabelFirst + i, QStringLiteral("ポート番号")),
                    row, 2);
    grid->addWidget(Edit(this, controls_, kScanPortFirst + i, kScanPortLimit), row, 3);
  }
  grid->addWidget(Label(this, controls_, kScanIntervalLabel, QStringLiteral("スキャン間隔")), row,
                  0);
  grid->addWidget(Interval(this, controls_, kScanInterval, kScanIntervalUpDown, 5, 254), row, 1);
  grid->addWidget(Label(this, controls_, kScanIntervalUnit, QStringLiteral("分")), row++, 2);
  grid->addWidget(
      Box(this, controls_, kScanMail, QStringLiteral("スキャン障害時はメールで通知する")), row++, 0,
      1, 4);
  grid->addWidget(
      Box(this, controls_, kScanCustomMail, QStringLiteral("メール設定をカスタマイズする")), row++,
      0, 1, 4);
  QPushButton* text = MailRows(this, *grid, row, controls_, kScanSender, kScanMailText);
  auto* buttons = new QHBoxLayout;
  layout->addLayout(buttons);
  const DialogButtons ok = DialogButtonRow(*this, *buttons, true);
  connect(ok.ok, &QPushButton::clicked, this, [this] {
    if (Confirm()) accept();
  });
  // This dialog's help has no page.
  connect(text, &QPushButton::clicked, this, [this] {
    MailTextDialog dialog(this, form_, 0);
    RunSubDialog(dialog, owner_);
  });

  DialogValues values;
  ServerScanOpen(form_, values);
  controls_.Write(values);
  Refresh();
  std::vector<int> boxes = {kScanOn, kScanMail, kScanCustomMail};
  for (int i = 0; i < kScanServices; ++i) boxes.push_back(kScanFtp + i);
  for (int id : boxes) {
    connect(qobject_cast<QCheckBox*>(controls_.Widget(id)), &QCheckBox::toggled, this,
            [this] { Refresh(); });
  }
}

void ServerScanDialog::Refresh() { controls_.Apply(ServerScanStates(controls_.Values())); }

bool ServerScanDialog::Confirm() {
  return !DialogRefused(ui_, controls_, ServerScanApply(form_, controls_.Values()));
}

// --- resource warnings ---

ResourceWarningDialog::ResourceWarningDialog(Manager& manager, ManagerUi& ui, QWidget* parent,
                                             QWidget* owner, DeviceSettingsForm& form)
    : QDialog(parent), ui_(ui), owner_(owner), form_(form) {
  setWindowTitle(QStringLiteral("リモートリソース固有の拡張設定"));
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  layout->addLayout(grid);
  int row = 0;
  grid->addWidget(
      Box(this, controls_, kWarnCheck, QStringLiteral("リモートホストの警告確認を設定する")), row++,
      0, 1, 4);
  grid->addWidget(
      Box(this, controls_, kWarnLevels, QStringLiteral("リモートホストの警告レベルを設定する")),
      row++, 0, 1, 4);
  const struct {
    int id;
    const char16_t* name;
    const char16_t* unit;
    int limit;
  } levels[] = {{kWarnCpu, u"CPU使用率", u"%", kWarnPercentLimit},
                {kWarnMemory, u"メモリ使用率", u"%", kWarnPercentLimit},
                {kWarnStorage, u"ストレージ使用率", u"%", kWarnPercentLimit},
                {kWarnProcesses, u"実行プロセス数", nullptr, kWarnProcessLimit}};
  int label = kWarnLabelFirst;
  for (const auto& level : levels) {
    grid->addWidget(Label(this, controls_, label++, DialogText(level.name)), row, 0);
    grid->addWidget(Edit(this, controls_, level.id, level.limit), row, 1);
    if (level.unit != nullptr) {
      grid->addWidget(Label(this, controls_, label++, DialogText(level.unit)), row, 2);
    }
    ++row;
  }
  grid->addWidget(Box(this, controls_, kWarnMail, QStringLiteral("閾値超えはメールで通知する")),
                  row++, 0, 1, 4);
  grid->addWidget(
      Box(this, controls_, kWarnCustomMail, QStringLiteral("メール設定をカスタマイズする")), row++,
      0, 1, 4);
  QPushButton* text = MailRows(this, *grid, row, controls_, kWarnSender, kWarnMailText);
  auto* buttons = new QHBoxLayout;
  layout->addLayout(buttons);
  const DialogButtons ok = DialogButtonRow(*this, *buttons, true);
  connect(ok.ok, &QPushButton::clicked, this, [this] {
    if (Confirm()) accept();
  });
  connect(text, &QPushButton::clicked, this, [this] {
    MailTextDialog dialog(this, form_, 1);
    RunSubDialog(dialog, owner_);
  });

  DialogValues values;
  ResourceWarningOpen(form_, manager.record, values);
  controls_.Write(values);
  Refresh();
  for (int id : {kWarnCheck, kWarnLevels, kWarnMail, kWarnCustomMail}) {
    connect(qobject_cast<QCheckBox*>(controls_.Widget(id)), &QCheckBox::toggled, this,
            [this] { Refresh(); });
  }
}

void ResourceWarningDialog::Refresh() {
  controls_.Apply(ResourceWarningStates(controls_.Values()));
}

bool ResourceWarningDialog::Confirm() {
  return !DialogRefused(ui_, controls_, ResourceWarningApply(form_, controls_.Values()));
}

// --- mail text ---

MailTextDialog::MailTextDialog(QWidget* parent, DeviceSettingsForm& form, int block)
    : QDialog(parent), form_(form), block_(block) {
  setWindowTitle(QStringLiteral("メール本文の設定"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("メールタイトル"), this));
  auto* title = new QLineEdit(this);
  title->setMaxLength(kMailTitleLimit);
  controls_.Add(kMailTitle, title);
  layout->addWidget(title);
  layout->addWidget(new QLabel(QStringLiteral("メール本文"), this));
  auto* body = new QPlainTextEdit(this);
  controls_.Add(kMailBody, body);
  layout->addWidget(body);
  // The body keeps at most its limit of characters.
  connect(body, &QPlainTextEdit::textChanged, this, [body] {
    const QString text = body->toPlainText();
    if (text.size() > kMailBodyLimit) body->setPlainText(text.left(kMailBodyLimit));
  });
  OkCancel(*this, *layout, false, [this] {
    Confirm();
    accept();
  });
  DialogValues values;
  MailTextOpen(form_, block_, values);
  controls_.Write(values);
}

void MailTextDialog::Confirm() {
  DialogValues values;
  controls_.Read(values);
  MailTextApply(form_, block_, values);
}

// --- runner ---

int RunDeviceSettings(Manager& manager, ManagerUi& ui, QWidget* owner, DialogParams& params) {
  const ModalDialogScope modal(manager);
  DeviceSettingsDialog dialog(manager, ui, owner, static_cast<uint32_t>(params.first));
  if (!dialog.Opened()) return kDialogCancelled;
  DialogPlace(dialog, owner, kDialogTopBelowOwner);
  return dialog.exec() == QDialog::Accepted ? kDialogOk : kDialogCancelled;
}

}  // namespace kestrin
