#include "manager/dialogs/detail_texts.h"

#include <cstring>
#include <vector>

#include "common/scan_log_record.h"
#include "common/settings_files.h"
#include "common/stored_data.h"
#include "manager/engine_link_state.h"
#include "manager/views/device_icons.h"
#include "manager/views/file_bytes.h"
#include "manager/views/linked_device_view.h"
#include "manager/views/list_texts.h"

namespace kestrin {
namespace {

// "YYYY/MM/DD hh:mm:ss": digits with the separators in their places.
bool IsDisplayTime(std::string_view text) {
  constexpr std::string_view kForm = "0000/00/00 00:00:00";
  if (text.size() != kForm.size()) return false;
  for (size_t i = 0; i < kForm.size(); ++i) {
    const char c = text[i];
    if (kForm[i] == '0' ? (c < '0' || c > '9') : c != kForm[i]) return false;
  }
  return true;
}

}  // namespace

std::u16string DetailTimeText(uint32_t seconds) {
  if (seconds == 0) return kDetailNoTime;
  std::u16string text = DisplayTimeText(seconds);
  return text.empty() ? std::u16string(kDetailNoTime) : text;
}

std::u16string DetailText(std::string_view sjis) {
  return sjis.empty() ? std::u16string(kDetailNoText) : ListText(sjis);
}

std::u16string DetailCommunityText(std::string_view sjis) {
  return sjis.empty() || sjis == kNoText ? std::u16string(kDetailNoText)
                                         : std::u16string(kDetailCommunitySet);
}

std::u16string EngineStateText(uint32_t engineStatus) {
  if (engineStatus == 0) return u"未起動";
  if ((engineStatus & kEnginePaused) != 0) return u"一時停止状態";
  if ((engineStatus & kEngineSearching) != 0) return u"検索処理中";
  if ((engineStatus & kEngineReady) != 0) return u"アイドル状態";
  return u"起動処理中";
}

std::u16string LastSearchText(const std::u16string& applicationLogFolder) {
  std::vector<uint8_t> bytes;
  if (ViewFileRead(SettingsFilePath(PathArg(applicationLogFolder), kScanNowFileName), kScanNowBytes,
                   bytes) != 0 ||
      bytes.empty()) {
    return kDetailNoTime;
  }
  const char* text = reinterpret_cast<const char*>(bytes.data());
  const std::string_view time(text, ::strnlen(text, bytes.size()));
  return IsDisplayTime(time) ? ListText(time) : std::u16string(kDetailNoTime);
}

std::u16string DeviceStatusText(uint8_t status) {
  switch (status) {
    case 0:
      return u"確認がOFF";
    case 1:
      return u"起動中";
    case 2:
      return u"停止中";
    case 3:
      return u"ARPテーブル ノンキャッシュ";
    case 4:
      return u"IPアドレスが未取得";
    case 5:
      return u"IPアドレスを無効に変更";
    case 6:
      return u"スイッチングハブ停止中";
    default:
      return u"ベースデバイス ARPテーブル ノンキャッシュ";
  }
}

std::u16string AlertDetailText(uint8_t deviceFlags, uint8_t whiteListed) {
  if ((deviceFlags & kDeviceFlagExcluded) != 0) return u"検索スイッチングハブです";
  switch (whiteListed) {
    case 0:
      return u"アラート状態";
    case 1:
      return u"ホワイトリスト・検索エンジン解除";
    case 2:
      return u"手動解除";
    case 3:
      return u"ホワイトリスト・マネジャー画面解除";
    default:
      return kDetailNoText;
  }
}

std::u16string DeviceFilePath(const std::u16string& devsFolder, const uint8_t* mac,
                              std::string_view suffix) {
  unsigned char bytes[6];
  std::memcpy(bytes, mac, sizeof bytes);
  return SettingsFilePath(PathArg(devsFolder), DeviceFileName(bytes, suffix));
}

}  // namespace kestrin
