#include "manager/dialogs/qt/switch_detail_dialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "common/qt/draw.h"
#include "manager/dialogs/qt/dialog_place.h"
#include "manager/manager.h"

namespace kestrin {
namespace {

constexpr DetailRow kRows[] = {
    {0, u"所属グループ名", kHubDetailGroupName, u"-----"},
    {0, u"登録名", kHubDetailName, u"-----"},
    {0, u"--------", kHubDetailUnused, u"-----"},
    {0, u"IPアドレス", kHubDetailAddress, u"-----"},
    {0, u"MACアドレス", kHubDetailMac, u"-----"},
    {0, u"システム名", kHubDetailModel, u"-----"},
    {0, u"ベンダー名", kHubDetailVendor, u"-----"},
    {0, u"SNMPコミュニティ名 読み取り", kHubDetailReadCommunity, u"-----"},
    {0, u"SNMPコミュニティ名 書き込み", kHubDetailWriteCommunity, u"-----"},
    {0, u"本デバイス検知日", kHubDetailFirstDetected, u"-----"},
    {0, u"本デバイス更新日", kHubDetailLastUpdated, u"-----"},
    {0, u"検索エンジン", kHubDetailEngineState, u"-----"},
    {0, u"最終検索時刻", kHubDetailLastSearch, u"-----"},
};

constexpr DetailRow kCounterRows[] = {
    {0, u"実装ポート数", kHubDetailAccessPorts, u"-----"},
    {0, u"仮想ポート数", kHubDetailVirtualPorts, u"-----"},
    {0, u"ARPテーブル数", kHubDetailArpEntries, u"-----"},
    {0, u"リンク機器数（重複有り）", kHubDetailLinksWithRepeats, u"-----"},
    {0, u"リンク機器数（重複無し）", kHubDetailLinks, u"-----"},
    {0, u"コネクション機器数", kHubDetailConnections, u"-----"},
};

constexpr DetailRow kHealthRows[] = {
    {0, u"筐体温度", kHubDetailTemperature, u"-----"},
    {0, u"CPU使用率", kHubDetailCpu, u"-----"},
    {0, u"メモリ使用率", kHubDetailMemory, u"-----"},
};

}  // namespace

SwitchDetailDialog::SwitchDetailDialog(Manager& manager, const SwitchStatusRow& row, QWidget* owner)
    : QDialog(owner), modal_(manager) {
  setWindowTitle(QStringLiteral("選択スイッチングハブの詳細"));
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  layout->addLayout(grid);
  DetailRowsAdd(*grid, 0, 0, kRows, controls_);
  auto* counters = new QGroupBox(this);
  auto* counterGrid = new QGridLayout(counters);
  DetailRowsAdd(*counterGrid, 0, 0, kCounterRows, controls_);
  grid->addWidget(counters, 0, 2, 7, 2);
  auto* health = new QGroupBox(this);
  auto* healthGrid = new QGridLayout(health);
  DetailRowsAdd(*healthGrid, 0, 0, kHealthRows, controls_);
  grid->addWidget(health, 7, 2, 6, 2);
  DetailCloseButton(*this, *layout);

  const SwitchDetail detail =
      SwitchDetailFill(row, manager.link.engineStatus, manager.folders.settings.applicationLog);
  DetailTextsShow(controls_, detail.texts);
  const std::pair<int, bool> warnings[] = {{kHubDetailTemperature, detail.temperatureWarning},
                                           {kHubDetailCpu, detail.cpuWarning},
                                           {kHubDetailMemory, detail.memoryWarning}};
  for (const auto& [id, warning] : warnings) {
    if (!warning) continue;
    QWidget* value = controls_.Widget(id);
    QPalette palette = value->palette();
    palette.setColor(QPalette::WindowText, ColorFromColorRef(kSwitchWarningColor));
    value->setPalette(palette);
  }
  DialogPlace(*this, owner, kDetailDialogTopAboveOwner);
}

int RunSwitchDetails(Manager& manager, ManagerUi&, QWidget* owner, DialogParams& params) {
  const SwitchStatusRow* row = manager.tables.switches.Find(params.first);
  if (row == nullptr) return kDialogCancelled;
  SwitchDetailDialog dialog(manager, *row, owner);
  return dialog.exec() == kDialogOk ? kDialogOk : kDialogCancelled;
}

}  // namespace kestrin
