#pragma once
// The manager's small drawing helpers: the one conversion of the system's colour values, a solid
// line, a tree item, and the hand cursor.

#include <QColor>
#include <QCursor>
#include <QIcon>
#include <QString>
#include <cstdint>

class QPainter;
class QTreeWidget;
class QTreeWidgetItem;

namespace kestrin {

// A colour written 0x00BBGGRR, as the system's records and drawings give them.
QColor ColorFromColorRef(uint32_t colorRef);

// A solid line of the colour and width; the painter's pen is left as it was.
void DrawLine(QPainter& painter, uint32_t colorRef, int width, int x1, int y1, int x2, int y2);

// The role under which TreeInsertItem keeps an item's value.
inline constexpr int kTreeItemValueRole = Qt::UserRole;

// Appends an item at the end of `parent`'s children (the tree's top level when parent is null),
// with its text, its picture and the picture it shows while selected, and its value.
QTreeWidgetItem* TreeInsertItem(QTreeWidget* tree, QTreeWidgetItem* parent, const QIcon& image,
                                const QIcon& selectedImage, const QString& text, int64_t value);

// The hand cursor over things that can be clicked.
QCursor LoadHandCursor();

}  // namespace kestrin
