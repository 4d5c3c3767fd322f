#include "manager/window/main_menu.h"

#include <array>

#include "manager/command_ids.h"
#include "manager/manager.h"

namespace kestrin {
namespace {

using K = MenuItemKind;

constexpr MenuItemSpec Item(uint32_t command, const char16_t* text, int picture = 0) {
  return {K::kCommand, command, text, picture, {}};
}
constexpr MenuItemSpec Separator() { return {K::kSeparator, 0, u"", 0, {}}; }
constexpr MenuItemSpec Sub(const char16_t* text, std::span<const MenuItemSpec> items,
                           int picture = 0) {
  return {K::kSubMenu, 0, text, picture, items};
}

constexpr MenuItemSpec kReportMenu[] = {
    Item(IDM_SAVE_REPORT, u"ファイルに保存(&F)"),
    Item(IDM_REPORT_SCHEDULE, u"レポート出力のスケジュール設定(&S)"),
    Separator(),
    Item(IDM_EXTRACT_DISK_TOOL, u"Quillaneの取り出し(&W)"),
};

constexpr MenuItemSpec kFileMenu[] = {
    Item(IDM_NEW_GROUP, u"新規検索グループの登録(&G) ...", 202),
    Item(IDM_NEW_SWITCH, u"新規スイッチングハブの登録(&N) ...", 263),
    Separator(),
    Item(IDM_WHITE_LIST, u"ホワイトリストの登録(&W) ...", 203),
    Item(IDM_APPLY_WHITE_LIST, u"登録済みホワイトリストを適用(&R)"),
    Separator(),
    Item(IDM_KEYWORD_SEARCH, u"キーワード検索(&K) ...\t  F3", 204),
    Item(IDM_START_SEARCH, u"スイッチングハブ検索を開始(&S)\t  F4", 205),
    Sub(u"検知デバイスのレポート出力(&L)", kReportMenu),
    Separator(),
    Item(IDM_CLEAR_MESSAGES, u"稼動メッセージをクリア(&M)"),
    Separator(),
    Item(IDM_EXIT, u"アプリケーションの終了(&X)"),
};

constexpr MenuItemSpec kEditMenu[] = {
    Item(IDM_EDIT_DEVICE, u"選択デバイスを編集(&E) ...", 206),
    Item(IDM_ITEM_DETAILS, u"選択デバイスの詳細(&I) ...", 207),
    Separator(),
    Item(IDM_REGISTER_NORMAL, u"正常デバイスとして登録(&R)", 209),
    Item(IDM_SELECT_ALL, u"全て選択(&S)"),
};

constexpr MenuItemSpec kSortSwitchMenu[] = {
    Item(IDM_SORT_SWITCH + 0, u"ハブ名称順(&N)"), Item(IDM_SORT_SWITCH + 1, u"IPアドレス順(&I)"),
    Item(IDM_SORT_SWITCH + 2, u"ポート数順(&P)"), Item(IDM_SORT_SWITCH + 3, u"リンク数順(&L)"),
    Item(IDM_SORT_SWITCH + 4, u"検索日付順(&D)"), Separator(),
    Item(IDM_SORT_SWITCH + 5, u"昇順(&U)"),       Item(IDM_SORT_SWITCH + 6, u"降順(&K)"),
};

constexpr MenuItemSpec kSortAlertMenu[] = {
    Item(IDM_SORT_ALERT + 0, u"IPアドレス順(&I)"),
    Item(IDM_SORT_ALERT + 1, u"スキャンID順(&S)"),
    Item(IDM_SORT_ALERT + 2, u"OS種別順(&O)"),
    Item(IDM_SORT_ALERT + 3, u"更新回数順(&C)"),
    Item(IDM_SORT_ALERT + 4, u"検知日付順(&D)"),
    Item(IDM_SORT_ALERT + 5, u"更新日付順(&T)"),
    Separator(),
    Item(IDM_SORT_ALERT + 6, u"昇順(&U)"),
    Item(IDM_SORT_ALERT + 7, u"降順(&K)"),
};

constexpr MenuItemSpec kSortLinkedMenu[] = {
    Item(IDM_SORT_DEVICE + 0, u"IPアドレス順(&I)"),
    Item(IDM_SORT_DEVICE + 1, u"OS種別順(&O)"),
    Item(IDM_SORT_DEVICE + 2, u"ホスト名順(&H)"),
    Item(IDM_SORT_DEVICE + 3, u"コンピュータ名順(&C)"),
    Item(IDM_SORT_DEVICE + 4, u"ドメイン名順(&M)"),
    Item(IDM_SORT_DEVICE + 5, u"検索日付順(&D)"),
    Separator(),
    Item(IDM_SORT_DEVICE + 6, u"昇順(&U)"),
    Item(IDM_SORT_DEVICE + 7, u"降順(&K)"),
};

constexpr MenuItemSpec kSortMenu[] = {
    Sub(u"登録スイッチングハブ(&S)", kSortSwitchMenu),
    Sub(u"アラート端末(&A)", kSortAlertMenu),
    Sub(u"リンクデバイス(&D)", kSortLinkedMenu),
};

constexpr char16_t kSegmentViewShowText[] = u"IPセグメント分類ビューの表示ON/OFF(&P)    ON";
constexpr char16_t kSegmentViewHideText[] = u"IPセグメント分類ビューの表示ON/OFF(&P)    OFF";

constexpr MenuItemSpec kViewMenu[] = {
    Sub(u"リスト表示の並び順(&L)", kSortMenu, 264),        Separator(),
    Item(IDM_SEGMENT_VIEW, kSegmentViewShowText),          Separator(),
    Item(IDM_REFRESH, u"最新の情報に更新(&N)\t  F5", 210),
};

constexpr MenuItemSpec kToolsMenu[] = {
    Item(IDM_SEARCH_CONDITIONS, u"検索条件の設定(&E) ...\t  F2", 211),
    Item(IDM_ALERT_SETTINGS, u"警告通知の設定(&A) ...", 212),
    Item(IDM_HISTORY_DELETION, u"履歴データの削除設定(&Z) ...", 208),
    Separator(),
    Item(IDM_DEVICE_ADMINS, u"デバイス管理者の登録(&U) ...", 215),
};

constexpr MenuItemSpec kNewDevicesMenu[] = {
    Item(IDM_NEW_DEVICES + 0, u" 1時間以内に検知した新規デバイス"),
    Item(IDM_NEW_DEVICES + 1, u" 2時間以内に検知した新規デバイス"),
    Item(IDM_NEW_DEVICES + 2, u" 3時間以内に検知した新規デバイス"),
    Item(IDM_NEW_DEVICES + 3, u" 6時間以内に検知した新規デバイス"),
    Item(IDM_NEW_DEVICES + 4, u"12時間以内に検知した新規デバイス"),
    Item(IDM_NEW_DEVICES + 5, u" 1日以内に検知した新規デバイス"),
    Item(IDM_NEW_DEVICES + 6, u" 2日以内に検知した新規デバイス"),
    Item(IDM_NEW_DEVICES + 7, u" 3日以内に検知した新規デバイス"),
    Item(IDM_NEW_DEVICES + 8, u" 4日以内に検知した新規デバイス"),
    Item(IDM_NEW_DEVICES + 9, u" 5日以内に検知した新規デバイス"),
    Item(IDM_NEW_DEVICES + 10, u" 6日以内に検知した新規デバイス"),
    Item(IDM_NEW_DEVICES + 11, u" 7日以内に検知した新規デバイス"),
};

constexpr MenuItemSpec kEngineMenu[] = {
    Item(IDM_START_ENGINE, u"ネットワーク検索エンジンの起動(&R)"),
    Item(IDM_STOP_ENGINE, u"ネットワーク検索エンジンの停止(&S)"),
    Separator(),
    Sub(u"新規検知デバイスの情報を表示(&L)", kNewDevicesMenu),
};

constexpr MenuItemSpec kHelpMenu[] = {
    Item(IDM_HELP_CONTENTS, u"ヘルプ目次(&H)\tF1", 213),
    Item(IDM_HELP_SEARCH, u"ヘルプ検索(&I)"),
    Separator(),
    Item(IDM_HELP_FAQ, u"困った時・判らない時(&Q)"),
    Item(IDM_HOME_PAGE, u"Velkarno ホームページを表示(&G)"),
    Separator(),
    Item(IDM_ABOUT, u"バージョン情報(&A) ...", 214),
};

constexpr MenuItemSpec kMenuBar[] = {
    Sub(u"ファイル(&F)", kFileMenu),
    Sub(u"編集(&E)", kEditMenu),
    Sub(u"表示(&V)", kViewMenu),
    Sub(u"ツール/環境登録(&T)", kToolsMenu),
    Sub(u"ネットワーク検索エンジン/検索状況(&S)", kEngineMenu),
    Sub(u"ヘルプ(&H)", kHelpMenu),
};

constexpr uint32_t kToolbar[] = {
    IDM_EXIT,
    0,
    IDM_KEYWORD_SEARCH,
    IDM_START_SEARCH,
    IDM_STOP_SEARCH,
    0,
    IDM_REFRESH,
    0,
    IDM_SEARCH_CONDITIONS,
    0,
    IDM_HELP_CONTENTS,
};

constexpr AcceleratorSpec kAccelerators[] = {
    {"F1", IDM_HELP_CONTENTS},    {"F2", IDM_SEARCH_CONDITIONS}, {"F3", IDM_KEYWORD_SEARCH},
    {"F4", IDM_START_SEARCH},     {"F5", IDM_REFRESH},           {"Tab", IDM_NEXT_PANE},
    {"Shift+Tab", IDM_NEXT_PANE}, {"Alt+K", IDM_SITE_COMBO},     {"Alt+?", IDM_ABOUT},
    {"Alt+/", IDM_ABOUT},
};

// Per list: the first command, the columns of its column items in order, and how many there are.
struct SortMenuRange {
  SortList list;
  uint32_t first;
  std::array<int, 6> columns;
  int columnCount;
};
constexpr SortMenuRange kSortRanges[] = {
    {kSortSwitches, IDM_SORT_SWITCH, {1, 2, 6, 7, 8, 0}, 5},
    {kSortAlerts, IDM_SORT_ALERT, {0, 1, 2, 4, 5, 6}, 6},
    {kSortLinked, IDM_SORT_DEVICE, {1, 2, 3, 7, 8, 9}, 6},
};

}  // namespace

std::span<const MenuItemSpec> MainMenu() { return kMenuBar; }

std::span<const uint32_t> ToolbarCommands() { return kToolbar; }

std::span<const AcceleratorSpec> Accelerators() { return kAccelerators; }

const char16_t* SegmentViewItemText(bool segmentViewOn) {
  return segmentViewOn ? kSegmentViewHideText : kSegmentViewShowText;
}

void ShowSortMarks(Manager& manager) {
  for (const uint32_t command : SortItemsChecked(manager.view))
    manager.ui.SetCommandChecked(command);
}

bool SortItemOf(uint32_t command, SortItem& item) {
  for (const SortMenuRange& range : kSortRanges) {
    if (command < range.first || command >= range.first + range.columnCount + 2) continue;
    const int index = static_cast<int>(command - range.first);
    if (index < range.columnCount) {
      item = {range.list, false, range.columns[static_cast<size_t>(index)]};
    } else {
      item = {range.list, true, index - range.columnCount};
    }
    return true;
  }
  return false;
}

std::vector<uint32_t> SortItemsChecked(const ViewStateBlock& view) {
  const struct {
    uint8_t column;
    const uint8_t* directions;
  } lists[] = {
      {view.switchSortColumn, view.switchColumnDirections},
      {view.alertSortColumn, view.alertColumnDirections},
      {view.linkedSortColumn, view.linkedColumnDirections},
  };
  std::vector<uint32_t> checked;
  for (size_t i = 0; i < std::size(kSortRanges); ++i) {
    const SortMenuRange& range = kSortRanges[i];
    const uint8_t column = lists[i].column;
    for (int c = 0; c < range.columnCount; ++c) {
      if (range.columns[static_cast<size_t>(c)] == column) checked.push_back(range.first + c);
    }
    const bool descending = column < 16 && lists[i].directions[column] != 0;
    checked.push_back(range.first + range.columnCount + (descending ? 1 : 0));
  }
  return checked;
}

int PopupMenuPictureId(uint32_t command) {
  switch (command) {
    case 5521:
      return 209;
    case 5505:
    case 5517:
      return 208;
    case 5513:
    case 5535:
      return 206;
    case 5531:
    case 5532:
      return 207;
    case 5514:
      return 216;
    case 5502:
      return 223;
    case 5533:
      return 217;
    default:
      return 0;
  }
}

}  // namespace kestrin
