// The manager's open and save dialogs where Qt draws them: Japanese labels whose keys reach their
// fields, Japanese heads, tips, types and questions, dates in the manager's form, and a name field
// that does not start with the name of a folder that is not there.

#include "common/qt/file_dialog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include "common/file_dialog_folder.h"
#include "tests/manager/qt/label_keys.h"
#include "tests/manager/qt/qt_test_environment.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

class FileDialogTest : public ::testing::Test {
 protected:
  FileDialogTest() : config("XDG_CONFIG_HOME", dir.Path()), home("HOME", dir.Path()) {
    testing::TestApplication();
    LastDialogFolder.clear();
  }
  ~FileDialogTest() override { LastDialogFolder.clear(); }

  std::unique_ptr<QFileDialog> Make(const QString& folder, bool save) {
    return FileDialogMake(nullptr, folder, QStringLiteral("検知済みデバイスリストの保存"),
                          QStringLiteral("CSVファイル(*.csv)"), QStringLiteral("csv"), save);
  }

  testing::TempDir dir;
  testing::ScopedEnv config;
  testing::ScopedEnv home;
};

TEST_F(FileDialogTest, LabelsTipsAndHeadsAreJapaneseAndEachLabelKeyReachesItsField) {
  for (const bool save : {true, false}) {
    SCOPED_TRACE(save);
    const auto dialog = Make(QString::fromStdString(dir.Path()), save);
    EXPECT_EQ(dialog->labelText(QFileDialog::LookIn), QStringLiteral("ファイルの場所(&I):"));
    EXPECT_EQ(dialog->labelText(QFileDialog::FileType), QStringLiteral("ファイルの種類(&T):"));
    EXPECT_EQ(dialog->labelText(QFileDialog::Accept),
              save ? QStringLiteral("保存(&S)") : QStringLiteral("開く(&O)"));
    const QStringList nowhere = testing::LabelKeysGoingNowhere(*dialog);
    EXPECT_TRUE(nowhere.isEmpty()) << nowhere.join(u' ').toStdString();

    const auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(list, nullptr);
    const char16_t* heads[] = {u"名前", u"サイズ", u"種類", u"更新日時"};
    for (int column = 0; column < 4; ++column) {
      EXPECT_EQ(list->model()->headerData(column, Qt::Horizontal).toString(),
                QString::fromUtf16(heads[column]));
    }
    const std::pair<const char*, const char16_t*> tips[] = {
        {"backButton", u"戻る"},
        {"forwardButton", u"進む"},
        {"toParentButton", u"一つ上のフォルダーへ"},
        {"newFolderButton", u"新しいフォルダーを作る"},
        {"listModeButton", u"一覧"},
        {"detailModeButton", u"詳細"},
    };
    for (const auto& [name, tip] : tips) {
      SCOPED_TRACE(name);
      const auto* button = dialog->findChild<QToolButton*>(QLatin1String(name));
      ASSERT_NE(button, nullptr);
      EXPECT_EQ(button->toolTip(), QString::fromUtf16(tip));
    }
    EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("CSVファイル(*.csv)")});
  }
}

// A file's date in the manager's form ("%04d/%02d/%02d %02d:%02d:%02d"), its size in kilobytes
// and its type by its suffix; a folder is a folder.
TEST_F(FileDialogTest, TheListShowsDatesInTheManagersFormAndTypesInJapanese) {
  testing::WriteWholeFile(dir.File("devices.csv"), std::string(1500, 'x'));
  testing::WriteWholeFile(dir.File("notes"), "x");
  ASSERT_EQ(::mkdir(dir.File("old").c_str(), 0700), 0);
  const QDateTime modified(QDate(2024, 3, 15), QTime(12, 34, 56));
  const timeval times[2] = {{static_cast<time_t>(modified.toSecsSinceEpoch()), 0},
                            {static_cast<time_t>(modified.toSecsSinceEpoch()), 0}};
  ASSERT_EQ(::utimes(dir.File("devices.csv").c_str(), times), 0);

  const auto dialog = Make(QString::fromStdString(dir.Path()), true);
  const auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
  ASSERT_NE(list, nullptr);
  const QAbstractItemModel* model = list->model();
  // The file system model reads the folder on a thread of its own.
  const auto row = [&](const QString& name) {
    for (int r = 0; r < model->rowCount(list->rootIndex()); ++r) {
      if (model->index(r, 0, list->rootIndex()).data().toString() == name) return r;
    }
    return -1;
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return row(QStringLiteral("devices.csv")) >= 0; }));
  const auto cell = [&](const QString& name, int column) {
    return model->index(row(name), column, list->rootIndex()).data().toString();
  };
  EXPECT_EQ(cell(QStringLiteral("devices.csv"), 1), QStringLiteral("2 KB"));
  EXPECT_EQ(cell(QStringLiteral("devices.csv"), 2), QStringLiteral("CSV ファイル"));
  EXPECT_EQ(cell(QStringLiteral("devices.csv"), 3), QStringLiteral("2024/03/15 12:34:56"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return row(QStringLiteral("old")) >= 0; }));
  EXPECT_EQ(cell(QStringLiteral("old"), 2), QStringLiteral("フォルダー"));

  const auto open = FileDialogMake(nullptr, QString::fromStdString(dir.Path()),
                                   QStringLiteral("Selection of an WhiteList File"),
                                   QStringLiteral("すべてのファイル (*)"), QString(), false);
  const auto* openList = open->findChild<QTreeView*>(QStringLiteral("treeView"));
  const QAbstractItemModel* openModel = openList->model();
  const auto openRow = [&] {
    for (int r = 0; r < openModel->rowCount(openList->rootIndex()); ++r) {
      const QModelIndex name = openModel->index(r, 0, openList->rootIndex());
      if (name.data().toString() == QStringLiteral("notes")) return r;
    }
    return -1;
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return openRow() >= 0; }));
  EXPECT_EQ(openModel->index(openRow(), 2, openList->rootIndex()).data().toString(),
            QStringLiteral("ファイル"));
}

// A name typed into the save dialog is chosen with the default extension; a file that is there
// is replaced only after a question in Japanese.
TEST_F(FileDialogTest, SavingOverAFileAsksFirst) {
  testing::WriteWholeFile(dir.File("devices.csv"), "x");
  for (const char* typed : {"export", "devices"}) {
    SCOPED_TRACE(typed);
    const auto dialog = Make(QString::fromStdString(dir.Path()), true);
    dialog->show();
    dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(typed);
    QString question;
    QStringList buttons;
    // Answers the question once it is asked; a timer of this round only, gone with it.
    QTimer answer;
    answer.setSingleShot(true);
    QObject::connect(&answer, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      question = box->text();
      for (const QAbstractButton* button : box->buttons()) buttons << button->text();
      box->button(QMessageBox::Yes)->click();
    });
    answer.start(0);
    QMetaObject::invokeMethod(dialog.get(), "accept");
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->selectedFiles(),
              QStringList{QString::fromStdString(dir.File(std::string(typed) + ".csv"))});
    if (std::string(typed) == "devices") {
      EXPECT_EQ(question, QStringLiteral("devices.csv は既にあります。\n置き換えますか？"));
      buttons.sort();
      EXPECT_EQ(buttons, (QStringList{QStringLiteral("いいえ(&N)"), QStringLiteral("はい(&Y)")}));
    } else {
      EXPECT_TRUE(question.isEmpty());
    }
  }
}

// With no Documents folder made, the dialog opens in the home folder with an empty name, where it
// opened above it with "Documents" as the name of the file.
TEST_F(FileDialogTest, AMissingDocumentsFolderLeavesTheNameEmpty) {
  testing::WriteWholeFile(dir.File("user-dirs.dirs"),
                          "XDG_DOCUMENTS_DIR=\"" + dir.File("Documents") + "\"\n");
  for (const bool save : {true, false}) {
    SCOPED_TRACE(save);
    const auto dialog = Make(QString(), save);
    EXPECT_EQ(dialog->directory().absolutePath(), QString::fromStdString(dir.Path()));
    const auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(name->text().isEmpty()) << name->text().toStdString();
  }
}

}  // namespace
}  // namespace kestrin
