#include "common/file_dialog_folder.h"

#include <gtest/gtest.h>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

TEST(FileDialogFolderTest, DialogsStartInDocumentsThenWhereTheLastFileWasOpened) {
  testing::TempDir dir;
  testing::WriteWholeFile(dir.File("user-dirs.dirs"),
                          "XDG_DOCUMENTS_DIR=\"" + dir.File("Docs") + "\"\n");
  testing::ScopedEnv config("XDG_CONFIG_HOME", dir.Path());
  testing::ScopedEnv home("HOME", dir.Path());
  LastDialogFolder.clear();

  // No path given: the Documents folder.
  EXPECT_EQ(FileDialogStartFolder(""), dir.File("Docs"));
  // A path that exists: its folder, or the folder itself.
  testing::WriteWholeFile(dir.File("export.csv"), "x");
  EXPECT_EQ(FileDialogStartFolder(dir.File("export.csv")), dir.Path());
  EXPECT_EQ(FileDialogStartFolder(dir.Path()), dir.Path());
  // A path that does not exist counts as none.
  EXPECT_EQ(FileDialogStartFolder(dir.File("gone/x.csv")), dir.File("Docs"));

  // A save does not move the last folder; an open does.
  FileDialogChosen("/data/saved/x.csv", true);
  EXPECT_EQ(FileDialogStartFolder(""), dir.File("Docs"));
  FileDialogChosen("/data/x.csv", false);
  EXPECT_EQ(FileDialogStartFolder(""), "/data");
  LastDialogFolder.clear();
}

}  // namespace
}  // namespace kestrin
