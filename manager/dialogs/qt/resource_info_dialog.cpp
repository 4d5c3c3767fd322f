#include "manager/dialogs/qt/resource_info_dialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "common/qt/draw.h"
#include "manager/dialogs/qt/dialog_place.h"
#include "manager/help_page.h"
#include "manager/manager.h"
#include "manager/tables/view_tables.h"
#include "manager/window/window_placement.h"

namespace kestrin {
namespace {

constexpr DetailRow kSampleRows[] = {
    {0, u"前回計測時間", kResourcePreviousTime, u"----/--/-- --:--:--"},
    {0, u"最新計測時間", kResourceTime, u"----/--/-- --:--:--"},
    {0, u"ユーザー数 前回", kResourcePreviousUsers, u"----"},
    {0, u"ユーザー数 今回", kResourceUsers, u"----"},
    {0, u"プロセス数 前回", kResourcePreviousProcesses, u"----"},
    {0, u"プロセス数 今回", kResourceProcesses, u"----"},
    {0, u"実装メモリーサイズ", kResourceMemorySize, u"----"},
    {0, u"使用メモリーサイズ 前回", kResourcePreviousMemoryUsed, u"----"},
    {0, u"使用メモリーサイズ 今回", kResourceMemoryUsed, u"----"},
};

// The bar area's margin above the first bar and below the last.
constexpr int kBarsMargin = 4;
// The bar texts: the fixed-width face at 12 pixels.
constexpr int kBarFontPixels = 12;
// Bars shown before the area scrolls.
constexpr int kBarsVisible = 6;

}  // namespace

StorageBarsView::StorageBarsView(std::vector<StorageBar> bars, QWidget* parent)
    : QWidget(parent), bars_(std::move(bars)) {
  font_ = QFont(QString::fromLatin1(kViewFontFixed.family));
  font_.setPixelSize(kBarFontPixels);
  font_.setUnderline(false);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  setPalette(palette);
  setMinimumSize(sizeHint());
}

QSize StorageBarsView::sizeHint() const {
  const int count = std::max<int>(1, static_cast<int>(bars_.size()));
  return {kStorageBarLeft * 2 + kStorageBarWidth,
          kBarsMargin * 2 + kStorageBarPitch * (count - 1) + kStorageBarHeight};
}

void StorageBarsView::paintEvent(QPaintEvent*) {
  if (bars_.empty()) return;
  QPainter painter(this);
  painter.setFont(font_);
  const QColor free = ColorFromColorRef(kStorageBarFreeColor);
  const QColor used = ColorFromColorRef(kStorageBarUsedColor);
  for (size_t i = 0; i < bars_.size(); ++i) {
    const int top = kBarsMargin + kStorageBarPitch * static_cast<int>(i);
    const QRect whole(kStorageBarLeft, top, kStorageBarWidth, kStorageBarHeight);
    painter.fillRect(whole, free);
    painter.fillRect(QRect(kStorageBarLeft, top, bars_[i].width, kStorageBarHeight), used);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(whole.adjusted(0, 0, -1, -1));
    const QRect textArea(kStorageBarTextLeft, top + kStorageBarTextDown,
                         kStorageBarLeft + kStorageBarWidth - kStorageBarTextLeft,
                         kStorageBarHeight - kStorageBarTextDown);
    painter.drawText(textArea, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip,
                     DialogText(bars_[i].text));
  }
}

ResourceInfoDialog::ResourceInfoDialog(Manager& manager, const LinkedDeviceRow& row, QWidget* owner)
    : QDialog(owner), modal_(manager) {
  setWindowTitle(QStringLiteral("リソース情報の表示"));
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
  setAutoFillBackground(true);

  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  layout->addLayout(top);
  auto* sampleGrid = new QGridLayout;
  top->addLayout(sampleGrid);
  DetailRowsAdd(*sampleGrid, 0, 0, kSampleRows, controls_);

  processorBox_ = new QGroupBox(QStringLiteral(" CPU情報 "), this);
  auto* processorGrid = new QGridLayout(processorBox_);
  for (int k = 1; k <= kResourceProcessorMax; ++k) {
    auto* label = new QLabel(QStringLiteral("CPU %1").arg(k, 2), processorBox_);
    auto* value = new QLabel(QStringLiteral("----"), processorBox_);
    value->setMinimumWidth(40);
    const int row = (k - 1) % 8;
    const int column = (k - 1) / 8 * 2;
    processorGrid->addWidget(label, row, column);
    processorGrid->addWidget(value, row, column + 1);
    controls_.Add(ProcessorLoadControl(k) - 1, label);
    controls_.Add(ProcessorLoadControl(k), value);
  }
  top->addWidget(processorBox_);

  const ResourceInfo info = ResourceInfoFill(row, manager.folders.devs);
  auto* storageBox = new QGroupBox(QStringLiteral("ストレージ情報"), this);
  auto* storageLayout = new QVBoxLayout(storageBox);
  auto* scroll = new QScrollArea(storageBox);
  bars_ = new StorageBarsView(info.bars, scroll);
  scroll->setWidget(bars_);
  scroll->setWidgetResizable(false);
  scroll->setMinimumWidth(bars_->sizeHint().width() + 24);
  scroll->setMinimumHeight(
      std::min(bars_->sizeHint().height(), kBarsMargin * 2 + kStorageBarPitch * kBarsVisible) + 4);
  storageLayout->addWidget(scroll);
  layout->addWidget(storageBox);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  layout->addLayout(buttons);
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setDefault(true);
  help_ = new QPushButton(QStringLiteral("ヘルプ"), this);
  buttons->addWidget(ok);
  buttons->addWidget(help_);
  connect(ok, &QPushButton::clicked, this, [this] { done(kDialogOk); });
  connect(help_, &QPushButton::clicked, this,
          [&manager] { HelpPageOpen(manager, kResourceHelpPage); });

  ControlTexts texts = info.texts;
  if (auto it = texts.find(kResourceProcessorBox); it != texts.end()) {
    processorBox_->setTitle(DialogText(it->second));
    texts.erase(it);
  }
  DetailTextsShow(controls_, texts);
  DialogPlace(*this, owner, 0);
}

int RunHostResources(Manager& manager, ManagerUi&, QWidget* owner, DialogParams& params) {
  const LinkedDeviceRow* row = LinkedDeviceChosen(manager, static_cast<uint32_t>(params.first));
  if (row == nullptr) return kDialogCancelled;
  ResourceInfoDialog dialog(manager, *row, owner);
  return dialog.exec() == kDialogOk ? kDialogOk : kDialogCancelled;
}

}  // namespace kestrin
