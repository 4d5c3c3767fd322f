#include "manager/views/alert_table.h"

#include <algorithm>

#include "common/settings_files.h"
#include "common/sjis_text.h"
#include "common/stored_data.h"
#include "manager/views/file_bytes.h"

namespace kestrin {

void AlertTableParse(std::span<const uint8_t> file, AlertTable& table) {
  table.rows.clear();
  if (file.size() < kAlertListMinBytes) return;
  // A record that the bytes end inside of is still an alert device: it is listed with the text
  // that is there.
  table.rows = AlertListParse(file, false, AlertListTail::kKeepCut);
  if (table.rows.size() > kAlertTableCapacity) table.rows.resize(kAlertTableCapacity);
  for (AlertTableRow& row : table.rows) {
    for (std::string& text : row.slots) {
      text.resize(std::min(text.size(), text.find('\0')));
      text.resize(SjisTruncate(text, kAlertTableTextMax));
    }
  }
}

void AlertTableLoad(const std::u16string& projectFolder, AlertTable& table) {
  table.rows.clear();
  std::vector<uint8_t> bytes;
  const std::u16string path = SettingsFilePath(PathArg(projectFolder), kAlertDeviceFileName);
  if (ViewFileRead(path, kAlertTableReadMax, bytes) != 0) return;
  AlertTableParse(bytes, table);
}

}  // namespace kestrin
