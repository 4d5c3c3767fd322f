#include "manager/portmap/qt/port_map_dialog.h"

#include <QEvent>
#include <QFontDatabase>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QTextEdit>
#include <algorithm>

#include "common/qt/draw.h"
#include "manager/dialogs/qt/dialog_place.h"
#include "manager/help_page.h"
#include "manager/manager.h"
#include "manager/portmap/panel_scene.h"
#include "manager/portmap/port_info.h"
#include "manager/portmap/port_map_frame.h"
#include "manager/portmap/port_map_summary.h"
#include "manager/portmap/qt/panel_painter.h"
#include "manager/portmap/qt/port_info_view.h"
#include "manager/window/window_placement.h"

namespace kestrin {
namespace {

// The dialog's client area: the choices on top, the green panel area with the summary, the panel
// and the label grids, then the port text and its devices, then the buttons.
constexpr int kClientWidth = 1000;
constexpr int kFrameHeight = 350;  // H: the label grids end at H + 36, the green area at H + 45
constexpr int kLowerTop = kFrameHeight + 52;
constexpr int kLowerHeight = 250;
constexpr int kButtonTop = kLowerTop + kLowerHeight + 10;
constexpr int kClientHeight = kButtonTop + 36;

// The top of the dialog above the main window's client area.
constexpr int kPortMapTopAboveOwner = -45;

constexpr int kLabelFontPixels = 12;

struct Caption {
  const char16_t* text;
  QRect place;
};

struct ChoicePlace {
  int id;
  Caption caption;
  QRect place;
};
const ChoicePlace kChoicePlaces[] = {
    {kIdHubType, {u"HUB Type(&T)", QRect(12, 6, 84, 22)}, QRect(98, 5, 80, 24)},
    {kIdStartPort, {u"Start Port(&S)", QRect(200, 6, 90, 22)}, QRect(292, 5, 80, 24)},
    {kIdPortMap, {u"Port Map(&M)", QRect(394, 6, 84, 22)}, QRect(480, 5, 80, 24)},
};

struct SummaryPlace {
  int id;
  Caption caption;
  QRect value;
  const char16_t* tip = nullptr;  // what the value is, where its caption cannot say it all
};
const SummaryPlace kSummaryPlaces[] = {
    {kIdSummaryAddress, {u"IP AddressV4", QRect(12, 44, 92, 20)}, QRect(106, 44, 120, 20)},
    {kIdSummaryVendor, {u"Vendor Name", QRect(240, 44, 92, 20)}, QRect(334, 44, 250, 20)},
    {kIdSummaryModel, {u"OS Name", QRect(600, 44, 70, 20)}, QRect(672, 44, 318, 20)},
    // The records of the hub's forwarding file: every MAC address the hub knows, from its
    // forwarding table and its address table (a router's ARP table), not its linked devices.
    {kIdSummaryLinks,
     {u"Number of MACs", QRect(12, 70, 100, 20)},
     QRect(114, 70, 60, 20),
     u"このハブの転送テーブルとARPテーブルにあるMACアドレスの数です。\n"
     u"ポートにつながる機器の数（リンク機器数）ではありません。"},
    {kIdSummaryNextHop, {u"NextHopAddress", QRect(184, 70, 104, 20)}, QRect(290, 70, 116, 20)},
    {kIdSummaryTemperature, {u"筐体温度", QRect(420, 70, 62, 20)}, QRect(484, 70, 60, 20)},
    {kIdSummaryCpu, {u"CPU使用率", QRect(556, 70, 72, 20)}, QRect(630, 70, 60, 20)},
    {kIdSummaryMemory, {u"メモリ使用率", QRect(702, 70, 86, 20)}, QRect(790, 70, 60, 20)},
};

QString Text(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

QRect ToRect(const FrameRect& rect) {
  return QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

QFont DialogFont() {
  QFont font(QString::fromLatin1(kDialogFont.family));
  font.setPointSize(kDialogFont.height);
  return font;
}

// A caption or value on the green area: transparent, in the given colour.
QLabel* PanelLabel(QWidget* parent, const QString& text, const QRect& place, uint32_t colour) {
  auto* label = new QLabel(text, parent);
  label->setGeometry(place);
  label->setAutoFillBackground(false);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, ColorFromColorRef(colour));
  label->setPalette(palette);
  return label;
}

}  // namespace

PortMapDialog::PortMapDialog(Manager& manager, QWidget* mainWindow, int switchId)
    : QDialog(mainWindow),
      modal_(manager),
      manager_(manager),
      mainWindow_(mainWindow),
      frameHeight_(kFrameHeight) {
  setWindowTitle(Text(kPortMapCaption));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setFont(DialogFont());
  setFixedSize(kClientWidth, kClientHeight);

  PortMapOpen(manager.record, manager.folders.settings.project, manager.folders.devs, switchId,
              state_);

  labelFont_ = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  labelFont_.setPixelSize(kLabelFontPixels);
  labelFont_.setUnderline(false);

  ChoicesMake();
  SummaryMake();

  infoText_ = new QTextEdit(this);
  infoText_->setObjectName(QStringLiteral("portInfoText"));
  infoText_->setGeometry(10, kLowerTop, 380, kLowerHeight);
  PortTextSetUp(*infoText_);
  infoText_->setPlainText(Text(kPortTextEmpty));
  infoText_->installEventFilter(this);

  deviceList_ = new QTableView(this);
  deviceList_->setObjectName(QStringLiteral("portDeviceList"));
  deviceList_->setGeometry(400, kLowerTop, kClientWidth - 410, kLowerHeight);

  // The port labels, the port text's contents and menu, the device list's rows and the port-state
  // change.
  PortMapPortsView::Parts parts;
  parts.dialog = this;
  parts.mainWindow = mainWindow_;
  parts.text = infoText_;
  parts.list = deviceList_;
  parts.cellOf = [this](uint32_t kind, uint32_t index) { return LabelCell(kind, index); };
  parts.labelFont = labelFont_;
  parts.repaintPanel = [this] { RepaintPanel(); };
  parts.reloaded = [this] { Reloaded(); };
  ports_ = std::make_unique<PortMapPortsView>(manager_, state_, std::move(parts));
  ports_->Open();

  back_ = new QPushButton(QStringLiteral("戻る"), this);
  back_->setGeometry(kClientWidth - 210, kButtonTop, 96, 26);
  back_->setDefault(true);
  back_->setAutoDefault(true);
  connect(back_, &QPushButton::clicked, this, [this] { done(kIdPortMapBack); });
  help_ = new QPushButton(QStringLiteral("ヘルプ"), this);
  help_->setGeometry(kClientWidth - 106, kButtonTop, 96, 26);
  help_->setAutoDefault(false);
  connect(help_, &QPushButton::clicked, this, [this] { HelpPageOpen(manager_, kPortMapHelpPage); });
}

PortMapDialog::~PortMapDialog() = default;

void PortMapDialog::ChoicesMake() {
  for (const ChoicePlace& place : kChoicePlaces) {
    auto* caption = new QLabel(Text(place.caption.text), this);
    caption->setGeometry(place.caption.place);
    auto* combo = new QComboBox(this);
    combo->setGeometry(place.place);
    caption->setBuddy(combo);
    choices_[place.id] = combo;
    const int id = place.id;
    connect(combo, &QComboBox::currentIndexChanged, this,
            [this, id](int selection) { ChoiceChosen(id, selection); });
  }
  ChoicesShow();
}

void PortMapDialog::ChoicesShow() {
  const PortLayoutControls& controls = state_.layoutControls;
  const std::pair<int, const LayoutChoice*> shown[] = {
      {kIdHubType, &controls.hubType},
      {kIdStartPort, &controls.startPort},
      {kIdPortMap, &controls.portMap},
  };
  for (const auto& [id, choice] : shown) {
    QComboBox* combo = choices_.at(id);
    const QSignalBlocker quiet(combo);
    if (combo->count() != static_cast<int>(choice->items.size())) {
      combo->clear();
      for (std::u16string_view item : choice->items) combo->addItem(Text(item));
    }
    combo->setCurrentIndex(choice->selected);
    combo->setEnabled(choice->enabled);
  }
}

void PortMapDialog::ChoiceChosen(int id, int selection) {
  if (!PortLayoutControlChange(id, selection, state_.layout, state_.layoutControls)) return;
  ChoicesShow();
  RepaintPanel();
}

void PortMapDialog::SummaryMake() {
  for (const SummaryPlace& place : kSummaryPlaces) {
    QLabel* caption = PanelLabel(this, Text(place.caption.text), place.caption.place, 0x000000);
    if (place.tip != nullptr) caption->setToolTip(Text(place.tip));
    QLabel* value = PanelLabel(this, QString(), place.value, 0x000000);
    value->setObjectName(QStringLiteral("summary%1").arg(place.id));
    summary_[place.id] = value;
  }
  SummaryShow();
}

void PortMapDialog::SummaryShow() {
  const PortMapSummary summary = PortMapSummaryBuild(state_);
  const struct {
    int id;
    const std::u16string& text;
    bool alert;
  } values[] = {
      {kIdSummaryAddress, summary.address, false},
      {kIdSummaryVendor, summary.vendor, false},
      {kIdSummaryModel, summary.model, false},
      {kIdSummaryLinks, summary.links, false},
      {kIdSummaryNextHop, summary.nextHop, false},
      {kIdSummaryTemperature, summary.temperature, summary.temperatureAlert},
      {kIdSummaryCpu, summary.cpu, summary.cpuAlert},
      {kIdSummaryMemory, summary.memory, summary.memoryAlert},
  };
  for (const auto& value : values) {
    QLabel* label = summary_.at(value.id);
    label->setText(Text(value.text));
    label->setToolTip(label->text());  // a long model text is cut by its place
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText,
                     ColorFromColorRef(value.alert ? kLoadAlertColor : 0x000000));
    label->setPalette(palette);
  }
}

QComboBox* PortMapDialog::Choice(int id) const {
  const auto found = choices_.find(id);
  return found == choices_.end() ? nullptr : found->second;
}

QLabel* PortMapDialog::SummaryValue(int id) const {
  const auto found = summary_.find(id);
  return found == summary_.end() ? nullptr : found->second;
}

QRect PortMapDialog::LabelCell(uint32_t kind, uint32_t index) const {
  // Inside the grid's lines, which are up to 2 pixels wide.
  return ToRect(PortLabelCell(kind == kPortVirtual, static_cast<int>(index), frameHeight_))
      .adjusted(2, 2, -1, -1);
}

void PortMapDialog::RepaintPanel() { update(ToRect(PanelRepaintRect(width(), frameHeight_))); }

void PortMapDialog::Reloaded() {
  SummaryShow();
  update();
}

void PortMapDialog::paintEvent(QPaintEvent*) {
  const PortMapFrame frame = PortMapFrameBuild(width(), frameHeight_);
  QPainter painter(this);
  painter.fillRect(ToRect(frame.panel), ColorFromColorRef(kPanelBackground));

  // The panel reads the ports the interface list has; a port beyond them shows no state.
  PanelScenePaint(painter, PanelSceneBuild(PanelInputOf(state_)));

  for (const FrameLine& line : frame.lines) {
    DrawLine(painter, line.color, line.width, line.x1, line.y1, line.x2, line.y2);
  }
}

void PortMapDialog::showEvent(QShowEvent* event) {
  DialogPlace(*this, mainWindow_, kPortMapTopAboveOwner);
  QDialog::showEvent(event);
}

bool PortMapDialog::eventFilter(QObject* watched, QEvent* event) {
  // The first time the information text takes the focus, its caret goes to the start rather
  // than selecting the whole text.
  if (watched == infoText_ && event->type() == QEvent::FocusIn && !infoTextFocused_) {
    infoTextFocused_ = true;
    QTextCursor cursor = infoText_->textCursor();
    cursor.movePosition(QTextCursor::Start);
    infoText_->setTextCursor(cursor);
  }
  return QDialog::eventFilter(watched, event);
}

void PortMapDialog::done(int result) {
  // A failed write is not reported: the next opening reads the file as it was.
  PortMapClose(state_);
  // Escape and the close box reject the dialog (code 0 in Qt's terms): that is command 2.
  QDialog::done(result == kIdPortMapBack ? kDialogOk : kDialogCancelled);
}

int RunPortMap(Manager& manager, ManagerUi&, QWidget* owner, DialogParams& params) {
  PortMapDialog dialog(manager, owner, params.first);
  return dialog.exec() == kDialogOk ? kDialogOk : kDialogCancelled;
}

}  // namespace kestrin
