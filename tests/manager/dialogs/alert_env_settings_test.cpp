#include "manager/dialogs/alert_env_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

using testing::ReadWholeFile;
using testing::TempDir;
using testing::WriteWholeFile;

// A mail environment written byte by byte as the file holds it.
std::string EnvFile() {
  std::string bytes(8680, '\0');
  auto put = [&](size_t at, std::string_view text) { bytes.replace(at, text.size(), text); };
  put(0, "smtp.example.jp");
  put(48, "mailer");
  put(96, "se\\\\cret");
  put(288, std::string("\x4b\x02\0\0", 4));  // 587
  put(292, std::string("\xd1\x01\0\0", 4));  // 465
  put(296, std::string("\x6e\0\0\0", 4));    // 110
  put(300, std::string("\xe3\x03\0\0", 4));  // 995
  bytes[304] = 1;                            // authentication
  bytes[305] = 2;                            // AUTH PLAIN
  bytes[306] = 1;                            // SSL
  bytes[307] = 2;                            // TLS
  bytes[312] = 0x5a;                         // a byte the dialog keeps
  bytes[375] = 0x5b;
  put(376, "from@example.jp");
  put(424, "to@example.jp");
  put(472, "$1$,cc1@example.jp$2$,bcc1@example.jp$9$,");
  return bytes;
}

struct EnvFixture : ::testing::Test {
  TempDir dir;
  std::string path = dir.File("alert_env.ctl");
  AlertEnvForm form;
  DialogValues values;

  void Load(const std::string& bytes) {
    WriteWholeFile(path, bytes);
    AlertEnvLoad(PathArg(path), form, values);
  }
  std::string Saved() {
    uint32_t error = 0;
    EXPECT_EQ(AlertEnvSave(PathArg(path), form, &error), 0);
    return ReadWholeFile(path);
  }
};

TEST_F(EnvFixture, OpensWithTheFileShown) {
  Load(EnvFile());
  EXPECT_EQ(values.Text(kEnvSmtpServer), u"smtp.example.jp");
  EXPECT_EQ(values.Text(kEnvSmtpPort), u"587");
  EXPECT_EQ(values.Text(kEnvPop3SslPort), u"995");
  EXPECT_TRUE(values.Checked(kEnvSmtpAuth));
  EXPECT_TRUE(values.Checked(kEnvSmtpSsl));
  EXPECT_FALSE(values.Checked(kEnvUsesPop3));
  EXPECT_EQ(values.Choice(kEnvAuthType), 1);
  EXPECT_EQ(values.Choice(kEnvSslType), 1);
  EXPECT_EQ(values.Text(kEnvCc), u"cc1@example.jp");
  EXPECT_EQ(values.Text(kEnvBcc), u"bcc1@example.jp");
}

TEST_F(EnvFixture, BoxesEnableTheFieldsBelowThem) {
  Load(EnvFile());
  ControlStates states = AlertEnvStates(values);
  EXPECT_TRUE(states.enabled[kEnvSmtpUser]);
  EXPECT_TRUE(states.enabled[kEnvSslPort]);
  EXPECT_FALSE(states.enabled[kEnvPop3Server]);
  EXPECT_FALSE(states.enabled[kEnvPopBeforeSmtp]);

  // Unchecking authentication greys the SSL box and, below it, the SSL fields (its mark stays).
  values.checks[kEnvSmtpAuth] = false;
  states = AlertEnvStates(values);
  EXPECT_FALSE(states.enabled[kEnvSmtpSsl]);
  EXPECT_FALSE(states.enabled[kEnvSslType]);
  EXPECT_TRUE(values.Checked(kEnvSmtpSsl));

  values.checks[kEnvUsesPop3] = true;
  values.checks[kEnvPopBeforeSmtp] = true;
  values.checks[kEnvPop3Ssl] = true;
  states = AlertEnvStates(values);
  EXPECT_TRUE(states.enabled[kEnvPop3Password]);
  EXPECT_TRUE(states.enabled[kEnvApop]);
  EXPECT_TRUE(states.enabled[kEnvPop3SslPort]);
  values.checks[kEnvPopBeforeSmtp] = false;
  states = AlertEnvStates(values);
  EXPECT_FALSE(states.enabled[kEnvApop]);
  EXPECT_FALSE(states.enabled[kEnvPop3SslPort]);
}

TEST_F(EnvFixture, PortsOutsideTheirRangeTakeTheirDefaults) {
  struct Case {
    int control;
    const char16_t* typed;
    size_t at;
    uint32_t stored;
  } cases[] = {
      {kEnvSmtpPort, u"0", 288, 25},           {kEnvSmtpPort, u"65535", 288, 25},
      {kEnvSmtpPort, u"2525", 288, 2525},      {kEnvSslPort, u"", 292, 465},
      {kEnvPop3Port, u"abc", 296, 110},        {kEnvPop3SslPort, u"", 300, 995},
      {kEnvPop3SslPort, u"65534", 300, 65534},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    Load(EnvFile());
    values.texts[c.control] = c.typed;
    ASSERT_FALSE(AlertEnvApply(form, values));
    const std::string file = Saved();
    uint32_t port = 0;
    std::memcpy(&port, file.data() + c.at, 4);
    EXPECT_EQ(port, c.stored);
  }
}

TEST_F(EnvFixture, SavesTheRecordAsTheMailerReadsIt) {
  Load(EnvFile());
  values.choices[kEnvAuthType] = 2;  // AUTH-LOGIN
  values.choices[kEnvSslType] = 0;   // SSLv2/v3
  values.texts[kEnvSender] = u"  alerts@example.jp ";
  ASSERT_FALSE(AlertEnvApply(form, values));
  const std::string file = Saved();
  ASSERT_EQ(file.size(), 8680u);
  EXPECT_EQ(file[304], 1);
  EXPECT_EQ(file[305], 3);
  EXPECT_EQ(file[306], 1);
  EXPECT_EQ(file[307], 1);
  EXPECT_EQ(file[311], 0);
  EXPECT_EQ(file[312], 0x5a);
  EXPECT_EQ(file[375], 0x5b);
  EXPECT_EQ(std::string(file.data() + 376), "alerts@example.jp");
  // A password is stored exactly as typed, backslashes and all.
  EXPECT_EQ(std::string(file.data() + 96), "se\\\\cret");
  EXPECT_EQ(std::string(file.data() + 472), "$1$,cc1@example.jp$2$,bcc1@example.jp$9$,");
  // The file holds passwords: nobody but its owner and group may read it.
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07, 0u);
}

TEST_F(EnvFixture, Pop3OptionsAreStoredOnlyWithAPop3Server) {
  Load(EnvFile());
  values.checks[kEnvPopBeforeSmtp] = true;
  values.checks[kEnvApop] = true;
  values.checks[kEnvPop3Ssl] = true;
  ASSERT_FALSE(AlertEnvApply(form, values));
  std::string file = Saved();
  EXPECT_EQ(file.substr(308, 4), std::string(4, '\0'));

  values.checks[kEnvUsesPop3] = true;
  ASSERT_FALSE(AlertEnvApply(form, values));
  file = Saved();
  EXPECT_EQ(file.substr(308, 4), std::string("\1\1\1\1", 4));
}

TEST_F(EnvFixture, ShortCopiesAreLeftOut) {
  struct Case {
    const char16_t* cc;
    const char16_t* bcc;
    const char* block;
  } cases[] = {
      {u"a@bc", u"", ""},
      {u"a@bc", u"b@c", ""},
      {u"a@b.jp", u"b@c", "$1$,a@b.jp$9$,"},
      {u"", u"b@c.jp", "$2$,b@c.jp$9$,"},
      {u"x$1$,y@z.jp", u"", "$1$,xy@z.jp$9$,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.block);
    Load(EnvFile());
    values.texts[kEnvCc] = c.cc;
    values.texts[kEnvBcc] = c.bcc;
    ASSERT_FALSE(AlertEnvApply(form, values));
    EXPECT_EQ(std::string(Saved().data() + 472), c.block);
  }
}

TEST_F(EnvFixture, OverlongTextsAreRefusedInOrder) {
  const std::u16string long47(47, u'u');
  const std::u16string long46(46, u'u');
  struct Case {
    int control;
    uint32_t limitMessage;
  } cases[] = {
      {kEnvSmtpServer, 2056}, {kEnvSmtpUser, 2056},  {kEnvSmtpPassword, 2056},
      {kEnvPop3Server, 2056}, {kEnvPop3User, 2056},  {kEnvPop3Password, 2056},
      {kEnvSender, 2057},     {kEnvRecipient, 2057},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    Load(EnvFile());
    values.texts[c.control] = long47;
    // A greyed field is checked too.
    values.checks[kEnvUsesPop3] = false;
    const std::optional<DialogRefusal> refusal = AlertEnvApply(form, values);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->kind, MessageKind::kError);
    EXPECT_EQ(refusal->control, c.control);
    EXPECT_EQ(refusal->text,
              c.limitMessage == 2056
                  ? u"メール設定関連の情報は、46 文字数（半角文字数）以内に収めて下さい。"
                  : u"メールアドレスは、46 文字数（半角文字数）以内に収めて下さい。");
    EXPECT_EQ(refusal->restore, form.opened.Text(c.control));
    values.texts[c.control] = long46;
    EXPECT_FALSE(AlertEnvApply(form, values));
  }
  // The user id as it was on opening comes back.
  Load(EnvFile());
  values.texts[kEnvSmtpUser] = long47;
  EXPECT_EQ(AlertEnvApply(form, values)->restore, u"mailer");
}

TEST_F(EnvFixture, ALinkInPlaceOfTheFileIsNotFollowed) {
  const std::string target = dir.File("elsewhere");
  WriteWholeFile(target, EnvFile());
  ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
  AlertEnvLoad(PathArg(path), form, values);
  EXPECT_EQ(values.Text(kEnvSmtpServer), u"");
  values.texts[kEnvSmtpPassword] = u"new-secret";
  ASSERT_FALSE(AlertEnvApply(form, values));
  uint32_t error = 0;
  AlertEnvSave(PathArg(path), form, &error);
  EXPECT_EQ(ReadWholeFile(target), EnvFile());
}

TEST_F(EnvFixture, AMissingOrShortFileOpensEmpty) {
  AlertEnvLoad(PathArg(path), form, values);
  EXPECT_EQ(values.Text(kEnvSmtpServer), u"");
  EXPECT_EQ(values.Text(kEnvSmtpPort), u"0");
  ASSERT_FALSE(AlertEnvApply(form, values));
  const std::string file = Saved();
  ASSERT_EQ(file.size(), 8680u);
  EXPECT_EQ(file.substr(288, 4), std::string("\x19\0\0\0", 4));

  // The first-start file of 472 bytes opens with its ports and an empty CC/BCC block.
  Load(EnvFile().substr(0, 472));
  EXPECT_EQ(values.Text(kEnvSmtpPort), u"587");
  EXPECT_EQ(values.Text(kEnvCc), u"");
}

}  // namespace
}  // namespace kestrin
