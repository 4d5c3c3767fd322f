#include "manager/dialogs/history_delete_settings.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

using testing::ReadWholeFile;
using testing::TempDir;
using testing::WriteWholeFile;

struct HistoryFixture : ::testing::Test {
  TempDir dir;
  std::string path = dir.File("hist_dele.ctl");
  HistoryDeleteForm form;
  DialogValues values;

  void Load(const std::string& head) {
    std::string bytes = head + std::string(80 - head.size(), '7');
    WriteWholeFile(path, bytes);
    HistoryDeleteLoad(PathArg(path), form, values);
  }
  std::string Saved() {
    HistoryDeleteApply(form, values);
    uint32_t error = 0;
    EXPECT_EQ(HistoryDeleteSave(PathArg(path), form, &error), 0);
    return ReadWholeFile(path);
  }
};

TEST_F(HistoryFixture, MonthsBasisShowsItsPeriodAndGreysTheMonth) {
  Load("1018");
  EXPECT_EQ(values.Choice(kHistBasis), kHistBasisMonths);
  EXPECT_EQ(values.Text(kHistMonths), u"18");
  EXPECT_TRUE(values.Checked(kHistNoBackup));
  ControlStates states = HistoryDeleteStates(form);
  EXPECT_TRUE(states.visible[kHistMonths]);
  EXPECT_FALSE(states.visible[kHistYears]);
  EXPECT_FALSE(states.enabled[kHistMonth]);
  EXPECT_FALSE(states.enabled[kHistBackup]);

  // 19 months is outside 6..18: stored as "06"; the bytes after the sixth stay.
  values.texts[kHistMonths] = u"19";
  const std::string file = Saved();
  EXPECT_EQ(file.substr(0, 4), "1006");
  EXPECT_EQ(file.substr(6), std::string(74, '7'));
}

TEST_F(HistoryFixture, YearsBasisStoresPeriodAndDeletionMonth) {
  Load("210104");
  EXPECT_EQ(values.Choice(kHistBasis), kHistBasisYears);
  EXPECT_EQ(values.Text(kHistYears), u"1");
  EXPECT_EQ(values.Choice(kHistMonth), 3);
  EXPECT_TRUE(values.Checked(kHistBackup));
  EXPECT_TRUE(HistoryDeleteStates(form).enabled[kHistMonth]);

  values.texts[kHistYears] = u"3";
  values.choices[kHistMonth] = 4;  // "05"
  values.checks[kHistBackup] = false;
  values.checks[kHistNoBackup] = true;
  EXPECT_EQ(Saved().substr(0, 6), "200305");
}

TEST_F(HistoryFixture, ChangingTheBasisStartsItsPeriodAtTheLeast) {
  Load("200304");
  values.choices[kHistBasis] = kHistBasisMonths;
  EXPECT_TRUE(HistoryDeleteBasisChange(form, values));
  EXPECT_EQ(values.Text(kHistMonths), u"6");
  EXPECT_FALSE(HistoryDeleteBasisChange(form, values));
  EXPECT_EQ(Saved().substr(0, 4), "1006");

  values.choices[kHistBasis] = kHistBasisYears;
  EXPECT_TRUE(HistoryDeleteBasisChange(form, values));
  EXPECT_EQ(values.Text(kHistYears), u"1");
  values.texts[kHistYears] = u"9";  // outside 1..5
  EXPECT_EQ(Saved().substr(0, 4), "2001");
}

}  // namespace
}  // namespace kestrin
