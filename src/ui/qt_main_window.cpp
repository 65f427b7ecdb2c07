#include "ui/qt_main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QShortcut>
#include <QUrl>
#include <algorithm>
#include <array>
#include <vector>

#include "log/main_list_columns.h"
#include "ui/gbk_qt.h"
#include "ui/qt_controls.h"
#include "ui/qt_list_control.h"

namespace tankora {
namespace {

// The window was laid out as 704 x 507 outside, with a 3-pixel border and a 19-pixel
// caption. That leaves this client area: the list keeps a 2-pixel margin left and
// right (2 + 694 + 2) and the panel frame a 1-pixel margin left and below (401 + 80 + 1).
constexpr int kClientWidth = 698;
constexpr int kClientHeight = 482;

std::vector<ListTable::Column> logColumns() {
    std::vector<ListTable::Column> columns;
    for (const MainListColumn& column : kMainListColumns)
        columns.push_back({std::string(column.title), column.width});
    return columns;
}

struct SummaryLabel {
    int number;          // 透明标签<number>
    ControlPlace place;  // inside the panel frame
    const char* text;
};

// In the order of their numbers, so summaryLabel(n) is entry n - 1.
const std::array<SummaryLabel, 8> kSummaryLabels = {{
    {1, {8, 8, 111, 16}, "\xd7\xdc\xc0\xef\xb3\xcc\x3a\x30\xb9\xab\xc0\xef"},  // 总里程:0公里
    {2, {8, 29, 136, 16}, "\xd7\xdc\xba\xc4\xd3\xcd\xc1\xbf\x3a\x30\x2e\x30\x30\xc9\xfd"},  // 总耗油量:0.00升
    {3,
     {260, 9, 152, 16},
     "\xc6\xbd\xbe\xf9\xc0\xef\xb3\xcc\x3a\x30\x2e\x30\x30\xb9\xab\xc0\xef\x2f\xcc\xec"},  // 平均里程:0.00公里/天
    {4, {8, 50, 88, 16}, "\xd7\xdc\xd3\xcd\xb7\xd1\x3a\x30\x2e\x30\x30\xd4\xaa"},  // 总油费:0.00元
    {5, {126, 9, 88, 16}, "\xcc\xec\xca\xfd\x3a\x30\xcc\xec"},                     // 天数:0天
    {6,
     {125, 30, 128, 16},
     "\xc6\xbd\xbe\xf9\xd3\xcd\xbc\xdb\x3a\x30\x2e\x30\x30\xd4\xaa\x2f\xc9\xfd"},  // 平均油价:0.00元/升
    {7,
     {260, 29, 152, 16},
     "\xc6\xbd\xbe\xf9\xd3\xcd\xba\xc4\x3a\x30\x2e\x30\x30\xc9\xfd\x2f\xb0\xd9\xb9\xab\xc0\xef"},  // 平均油耗:0.00升/百公里
    {8,
     {260, 49, 152, 16},
     "\xc6\xbd\xbe\xf9\xd3\xcd\xb7\xd1\x3a\x30\x2e\x30\x30\xd4\xaa\x2f\xb9\xab\xc0\xef"},  // 平均油费:0.00元/公里
}};

constexpr ControlPlace kListPlace{2, 2, 694, 402};
constexpr ControlPlace kPanelPlace{1, 401, 408, 80};
constexpr ControlPlace kLinkPlace{424, 416, 16, 16};

struct CommandButton {
    int number;  // 按钮<number>
    ControlPlace place;
    const char* text;
    void (MainWindowEvents::*event)(MainWindowView&);
    const char* toolTip;  // with the keys that give the command
};

// The buttons' tooltips name the keys that give the same commands.
const char* const kAddToolTip =
    "\xcc\xed\xbc\xd3\xbc\xc7\xc2\xbc\x20\x28\x49\x6e\x73\x65\x72\x74\x20\xbb\xf2\x20\x43\x74\x72\x6c\x2b\x4e"
    "\x29";  // 添加记录 (Insert 或 Ctrl+N)
const char* const kModifyToolTip =
    "\xd0\xde\xb8\xc4\xcb\xf9\xd1\xa1\xbc\xc7\xc2\xbc\x20\x28\x45\x6e\x74\x65\x72\x20\xbb\xf2\x20\x46\x32"
    "\x29";  // 修改所选记录 (Enter 或 F2)
const char* const kDeleteToolTip =
    "\xc9\xbe\xb3\xfd\xcb\xf9\xd1\xa1\xbc\xc7\xc2\xbc\x20\x28\x44\x65\x6c\x65\x74\x65\x29";  // 删除所选记录
                                                                                             // (Delete)
const char* const kReportToolTip =
    "\xc9\xfa\xb3\xc9\xd3\xcd\xba\xc4\xb1\xa8\xb8\xe6\xb2\xa2\xd4\xda\xe4\xaf\xc0\xc0\xc6\xf7\xd6\xd0\xb4\xf2"
    "\xbf\xaa";  // 生成油耗报告并在浏览器中打开
const char* const kCloseToolTip = "\xb9\xd8\xb1\xd5\x20\x54\x61\x6e\x6b\x6f\x72\x61";  // 关闭 Tankora

const std::array<CommandButton, 5> kCommandButtons = {{
    {1, {467, 410, 69, 24}, "\xcc\xed\xbc\xd3", &MainWindowEvents::addClicked, kAddToolTip},        // 添加
    {2, {537, 410, 69, 24}, "\xd0\xde\xb8\xc4", &MainWindowEvents::modifyClicked, kModifyToolTip},  // 修改
    {3, {607, 410, 69, 24}, "\xc9\xbe\xb3\xfd", &MainWindowEvents::deleteClicked, kDeleteToolTip},  // 删除
    {4,
     {537, 441, 69, 24},
     "\xc9\xfa\xb3\xc9\xb1\xa8\xb8\xe6",
     &MainWindowEvents::reportClicked,
     kReportToolTip},  // 生成报告
    {5, {607, 441, 69, 24}, "\xb9\xd8\xb1\xd5", &MainWindowEvents::closeClicked, kCloseToolTip},  // 关闭
}};

// What a screen reader calls the list, which has no label beside it.
const std::string kListAccessibleName = "\xbc\xd3\xd3\xcd\xbc\xc7\xc2\xbc";  // 加油记录
// Shown inside the list while the log is empty, for the first start.
// 点击“添加”记下第一次加油，或把其他记账软件导出的文件拖到这里（右键菜单：导入…）
const std::string kEmptyListHint =
    "\xb5\xe3\xbb\xf7\xa1\xb0\xcc\xed\xbc\xd3\xa1\xb1\xbc\xc7\xcf\xc2\xb5\xda\xd2\xbb\xb4\xce\xbc\xd3\xd3\xcd"
    "\xa3\xac"
    "\xbb\xf2\xb0\xd1\xc6\xe4\xcb\xfb\xbc\xc7\xd5\xcb\xc8\xed\xbc\xfe\xb5\xbc\xb3\xf6\xb5\xc4\xce\xc4\xbc\xfe"
    "\xcd\xcf\xb5\xbd"
    "\xd5\xe2\xc0\xef\xa3\xa8\xd3\xd2\xbc\xfc\xb2\xcb\xb5\xa5\xa3\xba\xb5\xbc\xc8\xeb\xa1\xad\xa3\xa9";

// The widest a summary label may grow, keeping its place: up to the nearest label to its
// right on the same line, or the frame's inner edge. Never below its design width.
int summaryLabelWidth(const SummaryLabel& label, int frameInnerRight) {
    int limit = frameInnerRight;
    for (const SummaryLabel& other : kSummaryLabels) {
        const ControlPlace& a = label.place;
        const ControlPlace& b = other.place;
        const bool sameLine = b.top < a.top + a.height && a.top < b.top + b.height;
        if (sameLine && b.left > a.left) limit = std::min(limit, b.left);
    }
    return std::max(label.place.width, limit - label.place.left);
}

}  // namespace

class QtMainWindow::View : public MainWindowView {
public:
    explicit View(QtMainWindow& window) : window_(window), topLevel_(&window) {}
    TopLevelWindow& window() override { return topLevel_; }
    ListControl& logList() override { return *list_; }
    Label& summaryLabel(int labelNumber) override { return labels_.at(labelNumber - 1); }
    LinkControl& reportLink() override { return link_; }
    void destroy() override { window_.destroyWindow(); }

    QtMainWindow& window_;
    QtTopLevelWindow topLevel_;
    std::unique_ptr<QtListControl> list_;
    ListTable* table_ = nullptr;
    std::vector<QtLabel> labels_;
    QtLinkControl link_;
};

QtMainWindow::QtMainWindow(MainWindowEvents& events)
    : QWidget(nullptr, Qt::Window), events_(events), view_(std::make_unique<View>(*this)) {
    useWindowFont(*this);
    resize(kClientWidth, kClientHeight);

    auto* list = new ListTable(logColumns(), this);
    list->setObjectName(QStringLiteral("超级列表框1"));
    placeControl(*list, kListPlace);
    view_->list_ = std::make_unique<QtListControl>(list);
    view_->table_ = list;
    connect(list, &QAbstractItemView::doubleClicked, this, [this] { events_.modifyClicked(*view_); });
    list->setContextMenuPolicy(Qt::ActionsContextMenu);
    list->setAccessibleName(toQString(kListAccessibleName));
    list->setEmptyHint(toQString(kEmptyListHint));
    // The list's keys: Return, Enter or F2 modify the selected row and Delete deletes it.
    for (const QKeySequence& keys :
         {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter), QKeySequence(Qt::Key_F2)}) {
        new QShortcut(
            keys, list, [this] { events_.modifyClicked(*view_); }, Qt::WidgetShortcut);
    }
    new QShortcut(
        QKeySequence(Qt::Key_Delete), list, [this] { events_.deleteClicked(*view_); }, Qt::WidgetShortcut);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("外形框1"));
    panel->setFrameStyle(QFrame::Box | QFrame::Sunken);
    placeControl(*panel, kPanelPlace);
    view_->labels_.reserve(kSummaryLabels.size());
    for (const SummaryLabel& design : kSummaryLabels) {
        auto* label = new QLabel(toQString(design.text), panel);
        label->setObjectName(QStringLiteral("透明标签%1").arg(design.number));
        ControlPlace place = design.place;
        place.width = summaryLabelWidth(design, panel->contentsRect().right() + 1);
        placeControl(*label, place);
        view_->labels_.emplace_back(label);
    }

    // The link has no look of its own; it only marks where the report is opened from.
    auto* link = new QWidget(this);
    link->setObjectName(QStringLiteral("超级链接框1"));
    placeControl(*link, kLinkPlace);
    link->hide();

    for (const CommandButton& design : kCommandButtons) {
        auto* button = new QPushButton(toQString(design.text), this);
        button->setObjectName(QStringLiteral("按钮%1").arg(design.number));
        button->setAutoDefault(false);
        clickOnReturn(*button);
        button->setToolTip(toQString(design.toolTip));
        button->setAccessibleName(button->text());
        placeControl(*button, design.place);
        const auto event = design.event;
        connect(button, &QPushButton::clicked, this, [this, event] { (events_.*event)(*view_); });
    }
    // Add needs no row, so its keys work wherever the focus is.
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Insert), QKeySequence(Qt::CTRL | Qt::Key_N)}) {
        new QShortcut(
            keys, this, [this] { events_.addClicked(*view_); }, Qt::WindowShortcut);
    }
}

QtMainWindow::~QtMainWindow() = default;

MainWindowView& QtMainWindow::view() { return *view_; }

void QtMainWindow::addListCommand(const QString& text, const QKeySequence& shortcut,
                                  std::function<void()> run) {
    auto* action = new QAction(text, this);
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, [run = std::move(run)] { run(); });
    // On the window as well as the list, so the shortcut works whichever control has the focus.
    addAction(action);
    view_->table_->addAction(action);
}

QAbstractItemModel* QtMainWindow::logListModel() const { return view_->table_->model(); }

void QtMainWindow::setFileDropHandler(std::function<void(const QString& path)> handler) {
    fileDropHandler_ = std::move(handler);
    setAcceptDrops(static_cast<bool>(fileDropHandler_));
}

void QtMainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (fileDropHandler_ && event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void QtMainWindow::dropEvent(QDropEvent* event) {
    if (!fileDropHandler_) return;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile()) fileDropHandler_(url.toLocalFile());
    }
    event->acceptProposedAction();
}

void QtMainWindow::open() {
    if (!created_) {
        created_ = true;
        centreOnScreen(*this);
        events_.created(*view_);
    }
    if (!destroyed_) show();
}

void QtMainWindow::closeEvent(QCloseEvent* event) {
    runDestroying();
    event->accept();
    QCoreApplication::exit(0);
}

void QtMainWindow::runDestroying() {
    if (destroyed_) return;
    destroyed_ = true;
    events_.destroying(*view_);
}

void QtMainWindow::destroyWindow() {
    runDestroying();
    close();
    QCoreApplication::exit(0);
}

}  // namespace tankora
