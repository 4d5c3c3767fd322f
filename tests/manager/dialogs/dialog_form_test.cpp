#include "manager/dialogs/dialog_form.h"

#include <gtest/gtest.h>

#include "manager/dialogs/dialog_texts.h"

namespace kestrin {
namespace {

TEST(DialogFormTest, MissingControlsReadAsEmpty) {
  DialogValues values;
  values.texts.emplace(1101, u"x");
  values.checks[1102] = true;
  values.choices[1103] = 2;
  EXPECT_EQ(values.Text(1101), u"x");
  EXPECT_EQ(values.Text(1), u"");
  EXPECT_TRUE(values.Checked(1102));
  EXPECT_FALSE(values.Checked(1));
  EXPECT_EQ(values.Choice(1103), 2);
  EXPECT_EQ(values.Choice(1), -1);
}

TEST(DialogFormTest, LimitMessagesCarryTheLimit) {
  EXPECT_EQ(LimitMessage(kMsgAdminNameTooLong, 38),
            u"管理者名は、38 文字数（半角文字数）以内に収めて下さい。");
  EXPECT_EQ(LimitMessage(kMsgCommunityTooLong, 22),
            u"コミュニティ名称は、22 文字数（半角文字数）以内に収めて下さい。");
  EXPECT_EQ(LimitMessage(kMsgMailSettingTooLong, 46),
            u"メール設定関連の情報は、46 文字数（半角文字数）以内に収めて下さい。");
  EXPECT_EQ(LimitMessage(kMsgMailAddressTooLong, 46),
            u"メールアドレスは、46 文字数（半角文字数）以内に収めて下さい。");
}

TEST(DialogFormTest, AFailedWriteIsAnErrorWithItsCodesAndPath) {
  EXPECT_FALSE(FileWriteRefused(0, 0, u"/srv/Install/hist_dele.ctl", 1));
  const auto refusal = FileWriteRefused(-56, 39, u"/srv/Install/hist_dele.ctl", 1105);
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->kind, MessageKind::kError);
  EXPECT_EQ(refusal->text,
            u"ファイルの出力に失敗しました。（-56 - 39）\r\n/srv/Install/hist_dele.ctl");
  EXPECT_EQ(refusal->control, 1105);
  EXPECT_FALSE(refusal->restoreText);
}

}  // namespace
}  // namespace kestrin
