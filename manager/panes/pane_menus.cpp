#include "manager/panes/pane_menus.h"

namespace kestrin {

std::vector<PopupItem> GroupTreeMenu(bool newSwitch, bool deleteGroup) {
  return {
      {kCmdGroupRename, u"分類グループ名の変更(&N)", false},
      {kCmdGroupNewSwitch, u"検索スイッチングハブの登録(&S)", !newSwitch},
      {0, nullptr, false},
      {kCmdGroupDelete, u"分類グループの削除(&D)", !deleteGroup},
  };
}

std::vector<PopupItem> SwitchListMenu(bool searchRunning, bool virtualHub, bool segmentView) {
  return {
      {kCmdSwitchDetails, u"本スイッチングハブの詳細情報を表示する", false},
      {kCmdPortMap, u"本スイッチングハブのポートマップを表示する", searchRunning || virtualHub},
      {0, nullptr, searchRunning},
      {kCmdSwitchChange, u"本スイッチングハブの設定情報を変更する", searchRunning},
      {0, nullptr, searchRunning},
      {kCmdSwitchExport, u"本スイッチングハブの検知デバイスの一覧を出力する", false},
      {0, nullptr, searchRunning},
      {kCmdSwitchMove, u"本スイッチングハブを別グループに移動する", searchRunning},
      {0, nullptr, false},
      {kCmdSwitchDelete, u"本スイッチングハブを削除する", searchRunning || segmentView},
  };
}

std::vector<PopupItem> HistoryListMenu(bool searchRunning) {
  return {{kCmdScanNewDevices, u"選択スキャンIDの新規デバイス一覧を表示する", searchRunning}};
}

std::vector<PopupItem> AlertListMenu(bool searchRunning) {
  return {{kCmdMakeRegular, u"正規デバイスに切り替える", searchRunning}};
}

std::vector<PopupItem> DeviceListMenu(const DeviceMenuState& state) {
  return {
      {state.printerOrUps ? kCmdPrinterDetails : kCmdDeviceDetails, u"選択デバイスの詳細表示",
       false},
      {kCmdDeviceResources, u"選択デバイスのオプション表示",
       !state.hostResourcesOn || state.searchRunning},
      {0, nullptr, state.searchRunning},
      {kCmdDiskTool, u"選択デバイスのS.M.A.R.T.情報を表示", !state.diskReports},
      {0, nullptr, state.searchRunning},
      {kCmdDeviceSettings, u"選択デバイスのオプション設定", state.searchRunning},
      {0, nullptr, false},
      {kCmdDeviceConnections, u"選択デバイスのコネクション表示", true},
  };
}

std::vector<PopupItem> ScanDetailMenu(bool searchRunning) {
  return {{kCmdScanHubNewDevices, u"選択スキャンID + スイッチングハブの新規デバイス一覧を表示する",
           searchRunning}};
}

bool PaneCommandNeedsEngine(uint32_t command) {
  return command == kCmdSwitchChange || command == kCmdSwitchReselect ||
         command == kCmdSwitchMove || command == kCmdSwitchDelete;
}

}  // namespace kestrin
