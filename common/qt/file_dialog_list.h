#pragma once
// The list of Qt's own file dialog as the manager shows it: Qt's file system model seen through
// this proxy, which writes a file's date in the manager's form ("%04d/%02d/%02d %02d:%02d:%02d",
// local time), its size in whole kilobytes and its type by its suffix in the manager's language
// ("CSV ファイル"), where Qt would write them in the system's language. Everything else (the
// folders, the sorting, the heads) is the file system model's, whose texts Qt asks of the
// translator of common/qt/file_dialog_texts.h.

#include <QIdentityProxyModel>

namespace kestrin {

class FileDialogList : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;

  QVariant data(const QModelIndex& index, int role) const override;
};

}  // namespace kestrin
