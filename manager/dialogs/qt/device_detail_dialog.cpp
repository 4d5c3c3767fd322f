#include "manager/dialogs/qt/device_detail_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "manager/dialogs/qt/dialog_place.h"
#include "manager/manager.h"
#include "manager/tables/view_tables.h"

namespace kestrin {
namespace {

constexpr DetailRow kCommonRows[] = {
    {551, u"接続状況", kDetailStatus, u"-----"},
    {552, u"機器タイプ", kDetailDeviceType, u"-----"},
    {553, u"ホスト名", kDetailDnsName, u"-----"},
    {554, u"コンピュータ名", kDetailNetbiosName, u"-----"},
    {555, u"OS名", kDetailOs, u"-----"},
    {556, u"ベンダー名", kDetailVendor, u"-----"},
    {557, u"管理者名", kDetailAdministrator, u"-----"},
    {558, u"IPアドレス", kDetailAddress, u"-----"},
    {559, u"MACアドレス", kDetailMac, u"-----"},
    {560, u"SNMPコミュニティ名 読み取り", kDetailReadCommunity, u"-----"},
    {561, u"SNMPコミュニティ名 書き込み", kDetailWriteCommunity, u"-----"},
    {562, u"アラート処理詳細", kDetailAlert, u"-----"},
    {563, u"アラート処理日付", kDetailWhiteListedAt, u"-----"},
    {564, u"本デバイス検知日", kDetailFirstDetected, u"-----"},
    {565, u"本デバイス更新日", kDetailLastUpdated, u"-----"},
    {568, u"検索エンジン", kDetailEngineState, u"-----"},
    {570, u"最終検索時刻", kDetailLastSearch, u"-----"},
};

constexpr DetailRow kResourceRows[] = {
    {kDetailResourceLabel1, u"CPU使用率", kDetailResourceValue1, u"----"},
    {kDetailResourceLabel2, u"メモリ使用率", kDetailResourceValue2, u"----"},
    {kDetailResourceLabel3, u"ディスク使用率", kDetailResourceValue3, u"----"},
};

constexpr DetailRow kServiceRows[] = {
    {0, u"ホスト名", kServiceDetailDnsName, u"----------"},
    {0, u"IPアドレス", kServiceDetailAddress, u"----------"},
    {0, u"MACアドレス", kServiceDetailMac, u"----------"},
    {0, u"サービス", kServiceDetailName, u"----------"},
    {0, u"レスポンスコード", kServiceDetailAnswerCode, u"----"},
    {0, u"サーバー情報", kServiceDetailServer, u"----------"},
    {0, u"Location", kServiceDetailLocation, u"----------"},
    {0, u"ScriptEngine", kServiceDetailScriptEngine, u"----------"},
    {0, u"X-Powered-By", kServiceDetailPoweredBy, u"----------"},
};

DetailSources SourcesOf(const Manager& manager) {
  return {manager.folders.devs, manager.folders.settings.applicationLog, manager.link.engineStatus};
}

}  // namespace

std::span<const DetailRow> DeviceDetailRows() { return kCommonRows; }

DeviceDetailDialog::DeviceDetailDialog(Manager& manager, const LinkedDeviceRow& row, QWidget* owner)
    : QDialog(owner), modal_(manager), manager_(manager), row_(row) {
  setWindowTitle(QStringLiteral("選択デバイスの詳細"));
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  layout->addLayout(grid);
  DetailRowsAdd(*grid, 0, 0, kCommonRows, controls_);

  auto* resources = new QGroupBox(this);
  auto* resourceGrid = new QGridLayout(resources);
  DetailRowsAdd(*resourceGrid, 0, 0, kResourceRows, controls_);
  grid->addWidget(resources, 0, 2, 4, 2);

  const std::pair<int, const char16_t*> lists[] = {
      {kDetailDetectedServices, u"検知サーバーサービス"},
      {kDetailSharedFolders, u"共有フォルダ情報"},
      {kDetailServerServices, u"サーバー稼働サービス"},
  };
  int at = 4;
  for (const auto& [id, label] : lists) {
    grid->addWidget(new QLabel(DialogText(label), this), at, 2, 1, 2);
    auto* combo = new QComboBox(this);
    combo->setMinimumWidth(320);
    controls_.Add(id, combo);
    grid->addWidget(combo, at + 1, 2, 1, id == kDetailDetectedServices ? 1 : 2);
    if (id == kDetailDetectedServices) {
      serviceButton_ = new QPushButton(QStringLiteral("詳細"), this);
      controls_.Add(kDetailServiceButton, serviceButton_);
      grid->addWidget(serviceButton_, at + 1, 3);
    }
    at += 2;
  }
  DetailCloseButton(*this, *layout);

  const DeviceDetail detail = DeviceDetailFill(row_, SourcesOf(manager));
  ControlStates states;
  states.labels = detail.texts;
  states.lists[kDetailDetectedServices] = detail.detectedServices;
  states.lists[kDetailSharedFolders] = detail.sharedFolders;
  states.lists[kDetailServerServices] = detail.serverServices;
  states.enabled[kDetailServiceButton] = detail.serviceButtonEnabled;
  controls_.Apply(states);
  for (int id : {kDetailDetectedServices, kDetailSharedFolders, kDetailServerServices}) {
    List(id)->setCurrentIndex(List(id)->count() > 0 ? 0 : -1);
  }
  connect(serviceButton_, &QPushButton::clicked, this, &DeviceDetailDialog::ServiceShow);
  DialogPlace(*this, owner, kDetailDialogTopAboveOwner);
}

QComboBox* DeviceDetailDialog::List(int id) const {
  return qobject_cast<QComboBox*>(controls_.Widget(id));
}

uint8_t DeviceDetailDialog::ServiceChoose() {
  const uint8_t choice =
      ServiceChoiceOf(List(kDetailDetectedServices)->currentText().toStdU16String());
  row_.serviceChoice = choice;
  // The tables may have been rebuilt while the view was open: the row is found again by its id and
  // MAC.
  for (LinkedDeviceRow& live : manager_.tables.linked.rows) {
    if (LinkedDeviceKeyOf(live) == LinkedDeviceKeyOf(row_)) {
      live.serviceChoice = choice;
      break;
    }
  }
  return choice;
}

void DeviceDetailDialog::ServiceShow() {
  const uint8_t choice = ServiceChoose();
  if (choice == kServiceChoiceNone) return;
  ServiceDetailDialog service(ServiceDetailFill(row_, choice, manager_.folders.devs), this,
                              parentWidget());
  service.exec();
}

ServiceDetailDialog::ServiceDetailDialog(const ControlTexts& texts, QWidget* owner,
                                         const QWidget* placeOver)
    : QDialog(owner) {
  setWindowTitle(QStringLiteral("検知サーバーサービス"));
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  layout->addLayout(grid);
  DetailRowsAdd(*grid, 0, 0, kServiceRows, controls_);
  DetailCloseButton(*this, *layout);
  DetailTextsShow(controls_, texts);
  DialogPlace(*this, placeOver, kDetailDialogTopAboveOwner);
}

int RunDeviceDetails(Manager& manager, ManagerUi&, QWidget* owner, DialogParams& params) {
  const LinkedDeviceRow* row = LinkedDeviceChosen(manager, static_cast<uint32_t>(params.first));
  if (row == nullptr) return kDialogCancelled;
  DeviceDetailDialog dialog(manager, *row, owner);
  return dialog.exec() == kDialogOk ? kDialogOk : kDialogCancelled;
}

}  // namespace kestrin
