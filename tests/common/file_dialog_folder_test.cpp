#include "common/file_dialog_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

// A home folder whose Documents folder is "Docs", not made until a test makes it.
class FileDialogFolderTest : public ::testing::Test {
 protected:
  FileDialogFolderTest() : config("XDG_CONFIG_HOME", dir.Path()), home("HOME", dir.Path()) {
    testing::WriteWholeFile(dir.File("user-dirs.dirs"),
                            "XDG_DOCUMENTS_DIR=\"" + dir.File("Docs") + "\"\n");
    LastDialogFolder.clear();
  }
  ~FileDialogFolderTest() override { LastDialogFolder.clear(); }

  void MakeFolder(const char* name) { ASSERT_EQ(::mkdir(dir.File(name).c_str(), 0700), 0); }

  testing::TempDir dir;
  testing::ScopedEnv config;
  testing::ScopedEnv home;
};

TEST_F(FileDialogFolderTest, DialogsStartInDocumentsThenWhereTheLastFileWasOpened) {
  for (const char* folder : {"Docs", "data", "data/saved"}) MakeFolder(folder);

  // No path given: the Documents folder.
  EXPECT_EQ(FileDialogStartFolder(""), dir.File("Docs"));
  // A path that exists: its folder, or the folder itself.
  testing::WriteWholeFile(dir.File("export.csv"), "x");
  EXPECT_EQ(FileDialogStartFolder(dir.File("export.csv")), dir.Path());
  EXPECT_EQ(FileDialogStartFolder(dir.Path()), dir.Path());
  // A path that does not exist counts as none.
  EXPECT_EQ(FileDialogStartFolder(dir.File("gone/x.csv")), dir.File("Docs"));

  // A save does not move the last folder; an open does.
  FileDialogChosen(dir.File("data/saved/x.csv"), true);
  EXPECT_EQ(FileDialogStartFolder(""), dir.File("Docs"));
  FileDialogChosen(dir.File("data/x.csv"), false);
  EXPECT_EQ(FileDialogStartFolder(""), dir.File("data"));
}

// A Documents folder that was never made, or a last folder since removed, is no folder to open
// in (the dialog would take its name for the file's): the nearest folder above it that exists.
TEST_F(FileDialogFolderTest, AFolderThatIsNotThereOpensTheNearestOneAbove) {
  EXPECT_EQ(FileDialogStartFolder(""), dir.Path());
  EXPECT_EQ(LastDialogFolder, dir.File("Docs"));  // made later, it is the folder again
  MakeFolder("Docs");
  EXPECT_EQ(FileDialogStartFolder(""), dir.File("Docs"));

  MakeFolder("data");
  FileDialogChosen(dir.File("data/old/x.csv"), false);
  EXPECT_EQ(FileDialogStartFolder(""), dir.File("data"));
  FileDialogChosen("/nowhere-at-all/x.csv", false);
  EXPECT_EQ(FileDialogStartFolder(""), "/");
}

}  // namespace
}  // namespace kestrin
