#include "common/qt/file_dialog_list.h"

#include <QDateTime>
#include <QFileSystemModel>

#include "common/qt/file_dialog_texts.h"
#include "common/res_string.h"
#include "common/stamp.h"

namespace kestrin {
namespace {

// The columns of Qt's file system model.
enum FileColumn : int { kColumnName, kColumnSize, kColumnType, kColumnDate };

QString DateText(const QDateTime& when) {
  if (!when.isValid()) return {};
  const QDateTime local = when.toLocalTime();
  StampRecordW stamp{};
  stamp.year = static_cast<uint16_t>(local.date().year());
  stamp.month = static_cast<uint16_t>(local.date().month());
  stamp.day = static_cast<uint16_t>(local.date().day());
  stamp.hour = static_cast<uint16_t>(local.time().hour());
  stamp.minute = static_cast<uint16_t>(local.time().minute());
  stamp.second = static_cast<uint16_t>(local.time().second());
  char16_t text[kStampFormatChars] = {};
  if (StampFormatW(&stamp, text, kStampFormatDisplay) != 0) return {};
  return QString::fromUtf16(text);
}

// As a file's size is commonly shown: kilobytes, a part of one counted whole.
QString SizeText(qint64 bytes) {
  return QString::number((bytes + 1023) / 1024) + QStringLiteral(" KB");
}

QString TypeText(const QString& suffix) {
  if (suffix.isEmpty()) return FileDialogText(kFileDialogTypeFile);
  char16_t text[kResStringMaxChars] = {};
  const size_t length = FormatResString(text, kResStringMaxChars, kFileDialogTypeSuffixed,
                                        suffix.toUpper().toStdU16String());
  return QString::fromUtf16(text, static_cast<qsizetype>(length));
}

}  // namespace

QVariant FileDialogList::data(const QModelIndex& index, int role) const {
  const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
  if (role != Qt::DisplayRole || files == nullptr || !index.isValid()) {
    return QIdentityProxyModel::data(index, role);
  }
  const QModelIndex source = mapToSource(index);
  const QFileInfo info = files->fileInfo(source);
  // Folders and drives keep the model's texts (a folder has no size; its type Qt asks for).
  if (index.column() == kColumnDate) return DateText(files->lastModified(source));
  if (files->isDir(source)) return QIdentityProxyModel::data(index, role);
  switch (index.column()) {
    case kColumnSize:
      return SizeText(files->size(source));
    case kColumnType:
      return TypeText(info.suffix());
    default:
      return QIdentityProxyModel::data(index, role);
  }
}

}  // namespace kestrin
