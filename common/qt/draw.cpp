#include "common/qt/draw.h"

#include <QPainter>
#include <QTreeWidget>

namespace kestrin {

QColor ColorFromColorRef(uint32_t colorRef) {
  return QColor(static_cast<int>(colorRef & 0xFF), static_cast<int>((colorRef >> 8) & 0xFF),
                static_cast<int>((colorRef >> 16) & 0xFF));
}

void DrawLine(QPainter& painter, uint32_t colorRef, int width, int x1, int y1, int x2, int y2) {
  painter.save();
  painter.setPen(QPen(ColorFromColorRef(colorRef), width, Qt::SolidLine, Qt::SquareCap));
  painter.drawLine(x1, y1, x2, y2);
  painter.restore();
}

QTreeWidgetItem* TreeInsertItem(QTreeWidget* tree, QTreeWidgetItem* parent, const QIcon& image,
                                const QIcon& selectedImage, const QString& text, int64_t value) {
  auto* item = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
  QIcon icon;
  for (const QSize& size : image.availableSizes()) {
    icon.addPixmap(image.pixmap(size), QIcon::Normal);
  }
  for (const QSize& size : selectedImage.availableSizes()) {
    icon.addPixmap(selectedImage.pixmap(size), QIcon::Selected);
  }
  item->setIcon(0, icon);
  item->setText(0, text);
  item->setData(0, kTreeItemValueRole, QVariant::fromValue<qlonglong>(value));
  return item;
}

QCursor LoadHandCursor() { return QCursor(Qt::PointingHandCursor); }

}  // namespace kestrin
