// The port-scan services and the notification mail texts: what the dialogs show and what OK
// leaves in the settings record and the mail templates.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "manager/dialogs/mail_text_settings.h"
#include "manager/dialogs/port_scan_settings.h"
#include "platform/codepage.h"

namespace kestrin {
namespace {

const uint8_t* Bytes(const ControlRecord& record) {
  return reinterpret_cast<const uint8_t*>(&record);
}
uint16_t Word(const ControlRecord& record, size_t offset) {
  return static_cast<uint16_t>(Bytes(record)[offset] | Bytes(record)[offset + 1] << 8);
}

TEST(PortScanSettingsTest, UnsetPortsShowTheirServicesDefaults) {
  ControlRecord record{};
  record.servicePorts[1] = 65535;
  record.servicePorts[3] = 8110;
  record.serviceEnables[4] = 1;
  DialogValues values;
  PortScanFill(record, values);
  const char16_t* shown[] = {u"21", u"23", u"25", u"8110", u"80"};
  for (int slot = 0; slot < kPortScanSlots; ++slot) {
    EXPECT_EQ(values.Text(1111 + slot), shown[slot]) << slot;
    EXPECT_EQ(values.Checked(1102 + slot), slot == 4) << slot;
  }
  // Opening already wrote the defaults into the record's port words.
  EXPECT_EQ(Word(record, 17752), 21);
  EXPECT_EQ(Word(record, 17754), 23);
}

TEST(PortScanSettingsTest, OkStoresEnablesAndPortsWithDefaultsForUnusablePorts) {
  ControlRecord record{};
  record.serviceEnables[0] = 1;
  DialogValues values;
  PortScanFill(record, values);
  values.checks[1102] = false;  // FTP
  values.checks[1105] = true;   // POP3 only
  values.texts[1114] = u"1110";
  values.texts[1111] = u"70000";
  values.texts[1112] = u"0";
  values.texts[1113] = u"65534";
  values.texts[1115] = u"x";
  PortScanApply(record, values);
  const uint8_t enables[] = {0, 0, 0, 1, 0};
  for (int slot = 0; slot < 5; ++slot) EXPECT_EQ(Bytes(record)[64 + slot], enables[slot]) << slot;
  EXPECT_EQ(Word(record, 17758), 1110);
  EXPECT_EQ(Word(record, 17752), 21);
  EXPECT_EQ(Word(record, 17754), 23);
  EXPECT_EQ(Word(record, 17756), 65534);
  EXPECT_EQ(Word(record, 17760), 80);
}

TEST(MailTextSettingsTest, TextsAreCutToTheirFieldsWithoutSplittingACharacter) {
  struct Case {
    std::u16string title;
    std::string storedTitle;
  };
  const Case cases[] = {
      {std::u16string(200, u'T'), std::string(125, 'T')},
      // 63 double-byte characters are 126 bytes: the 63rd does not fit whole.
      {std::u16string(63, u'あ'), platform::Utf16ToCp932(std::u16string(62, u'あ'))},
      {u"新規アラート", platform::Utf16ToCp932(u"新規アラート")},
  };
  for (const Case& c : cases) {
    MailTemplate mail{};
    std::memset(mail.title, 'x', sizeof mail.title);
    DialogValues values;
    values.texts[kMailTitleEdit] = c.title;
    values.texts[kMailBodyEdit] = std::u16string(3000, u'b');
    MailTextApply(mail, values);
    EXPECT_EQ(std::string(mail.title), c.storedTitle);
    EXPECT_EQ(std::strlen(mail.body), 2045u);
    EXPECT_EQ(mail.title[127], '\0');
  }
}

TEST(MailTextSettingsTest, BodyLinesEndInCrLfInTheTemplateAndInLineFeedsInTheEdit) {
  MailTemplate mail{};
  DialogValues values;
  values.texts[kMailTitleEdit] = u"件名";
  values.texts[kMailBodyEdit] = u"一行目\n二行目\r\n";
  MailTextApply(mail, values);
  EXPECT_EQ(std::string(mail.body), platform::Utf16ToCp932(u"一行目\r\n二行目\r\n"));
  DialogValues shown;
  MailTextFill(mail, shown);
  EXPECT_EQ(shown.Text(kMailTitleEdit), u"件名");
  EXPECT_EQ(shown.Text(kMailBodyEdit), u"一行目\n二行目\n");
}

}  // namespace
}  // namespace kestrin
