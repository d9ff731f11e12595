/*
 * Builds and drives the main window in code. The constructor makes the menus, tool bar, anchored
 * controls and status bar, creates the ResizeRun, and then lets FormCreate load the settings and
 * the window's place. Controls are placed by rectangles from a fixed design size and tied to
 * chosen edges. Menu items, tool buttons and side buttons share one handler per command. Keys act
 * on release: FormKeyUp takes the window's shortcuts through a KeyPreview, and an event filter
 * sends Delete on the list to ListView1KeyUp. Settings are read from the ini file when needed and
 * written on close, settings first and the window place only when that succeeded.
 */
#include "TfrmMain.h"

#include "AnchorPanel.h"
#include "Desktop.h"
#include "ElidedLabel.h"
#include "EncoderJobs.h"
#include "FileListView.h"
#include "FileNames.h"
#include "HelpFile.h"
#include "IniFile.h"
#include "KeyPreview.h"
#include "PictureSet.h"
#include "ProgramFont.h"
#include "ResizeRun.h"
#include "Settings.h"
#include "SettingsWriteFailure.h"
#include "TagTransfer.h"
#include "TfrmAbout.h"
#include "TfrmFitSize.h"
#include "TfrmSettings.h"
#include "WindowPlace.h"

#include <BitratePresets.h>

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSlider>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

// The settings keep their own copies of these limits, so that they need neither the analysis nor
// the run.
static_assert(Settings::PresetCount == static_cast<int>(BitratePresets.size()));
static_assert(Settings::DefaultPresetIndex == DefaultPresetIndex);
static_assert(Settings::MaxJobs == MaxEncoderJobs);

namespace {

// The tab control's size that the places of its controls were designed for, and the list's place in it.
const QSize DesignSize(892, 415);
const QRect ListDesignPlace(16, 15, 722, 347);
// The controls right of the list, from the window's design corner (759, 15) to below Button1.
const QSize SideDesignSize(134, 370);
// Small enough for a 1600 × 1000 screen at 200 %, with the task bar and the frame.
const QSize MinimumWindowSize(780, 420);
// Also handed to RestoredWindowPlace in restoreWindowPlace, besides sizing the window at
// construction.
const QSize DefaultWindowSize(900, 571);

// The list stretches with the window, so the window's width less this is the list's.
int ListWidthFor(int windowWidth)
{
    // The margins around the list in the design are 892 − 722 = 170, so the default 900-pixel
    // window has a 730-pixel list.
    return windowWidth - (DesignSize.width() - ListDesignPlace.width());
}

// Settings keep folders as UTF-8 bytes in std::string; this turns a QString into those bytes.
std::string Utf8(const QString &text)
{
    return text.toUtf8().toStdString();
}

QLabel *MakeLabel(const char *name, const QString &text)
{
    auto *label = new QLabel(text);
    label->setObjectName(QLatin1String(name));
    return label;
}

// Returns the object it names, so creating, naming and storing a control fit in one expression.
template<typename T> T *Named(T *object, const char *name)
{
    object->setObjectName(QLatin1String(name));
    return object;
}

} // namespace

TfrmMain::TfrmMain(AppEnvironment environment, Desktop &desktop, QWidget *parent)
    : QMainWindow(parent)
    , m_environment(std::move(environment))
    , m_desktop(desktop)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Brimtoller"));
    setWindowIconText(m_state.ApplicationTitle);
    ApplyProgramFont(this);
    resize(DefaultWindowSize);
    setMinimumSize(MinimumWindowSize);
    buildMenus();
    buildToolBar();
    buildControls();
    buildStatusBar();
    // KeyPreview hands the window's key events to FormKeyUp, which returns true for the keys it
    // has handled.
    new KeyPreview(this, [this](QKeyEvent *event) { return FormKeyUp(event); });
    // Key releases on the list come through eventFilter to ListView1KeyUp, which acts on Delete.
    ListView1->installEventFilter(this);
    // Built from the encoder path in the environment, even when that path is empty; FormCreate
    // reports an empty one.
    m_run = std::make_unique<ResizeRun>(m_environment.encoder);
    // The program itself guards its encoders (main() hands the guard's command line over).
    m_run->setGuard(QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString());
    connectRun();
    // Held as a function pointer; FitSize1Click calls it for the result folder's free bytes.
    m_diskFree = &ResizeRun::DiskFreeBytes;
    // Fitting into a size needs checked rows, and no run.
    FileListModel *rows = ListView1->rows();
    // Inserting or removing rows, changing their data, a reset or a new order can each change how
    // many rows are checked, so each one re-runs updateFitSize.
    for (const auto signal : { &FileListModel::rowsInserted, &FileListModel::rowsRemoved })
        connect(rows, signal, this, &TfrmMain::updateFitSize);
    connect(rows, &FileListModel::dataChanged, this, &TfrmMain::updateFitSize);
    connect(rows, &FileListModel::modelReset, this, &TfrmMain::updateFitSize);
    connect(rows, &FileListModel::layoutChanged, this, &TfrmMain::updateFitSize);
    // Runs last because it sets the combo boxes, loads the settings and restores the place, all of
    // which need every control built above.
    FormCreate();
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::buildControls()
{
    // place() takes a rectangle in DesignSize coordinates and the edges a control stays tied to
    // when the panel changes size.
    TabControl1 = Named(new AnchorPanel(DesignSize), "TabControl1");
    setCentralWidget(TabControl1);
    const Qt::Edges leftBottom = Qt::LeftEdge | Qt::BottomEdge;
    const Qt::Edges rightBottom = Qt::RightEdge | Qt::BottomEdge;

    ListView1 = Named(new FileListView, "ListView1");
    // Tied to all four edges, the list is the control that grows and shrinks with the window.
    TabControl1->place(
        ListView1, ListDesignPlace, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);
    connect(ListView1, &FileListView::mouseClicked, this, &TfrmMain::ListView1Click);
    connect(ListView1, &FileListView::checksToggled, this, &TfrmMain::ListView1Click);
    connect(ListView1, &FileListView::pathsDropped, this, &TfrmMain::ListView1DragDrop);
    // The point comes in viewport coordinates, so it is mapped from the viewport to the screen
    // before the menu opens there.
    connect(ListView1, &QWidget::customContextMenuRequested, this,
        [this](const QPoint &at) { PopupMenu1->exec(ListView1->viewport()->mapToGlobal(at)); });

    // The controls right of the list keep their size; in a window too low for them they scroll.
    auto *side = Named(new AnchorPanel(SideDesignSize), "SidePanel");
    auto *sideScroll = Named(new QScrollArea, "SideScroll");
    sideScroll->setFrameShape(QFrame::NoFrame);
    sideScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes from control to control; the area scrolls to the one that takes the focus.
    sideScroll->setFocusPolicy(Qt::NoFocus);
    sideScroll->setWidget(side);
    TabControl1->place(sideScroll, { 744, 15, 148, 372 }, Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);
    // Places in the side panel are those of the window's design, less the panel's corner there.
    const auto place = [side](QWidget *control, QRect designPlace) {
        // Button2's design place (763, 15) becomes (4, 0) inside the side panel.
        side->place(control, designPlace.translated(-759, -15), Qt::LeftEdge | Qt::TopEdge);
    };

    Button2 = Named(new QPushButton(QStringLiteral("添加文件夹(&A)...")), "Button2");
    place(Button2, { 763, 15, 116, 25 });
    connect(Button2, &QPushButton::clicked, this, &TfrmMain::Button2Click);

    Label1 = MakeLabel("Label1", QStringLiteral("品质"));
    place(Label1, { 763, 95, 40, 14 });
    Label2 = MakeLabel("Label2", QStringLiteral("速度"));
    place(Label2, { 847, 95, 40, 14 });
    TrackBar1 = Named(new QSlider(Qt::Horizontal), "TrackBar1");
    // One step and one page step, so the arrow keys and Page keys both move the quality by one
    // level, with a tick at each.
    TrackBar1->setRange(Settings::MinQuality, Settings::MaxQuality);
    TrackBar1->setSingleStep(1);
    TrackBar1->setPageStep(1);
    TrackBar1->setTickPosition(QSlider::TicksBelow);
    TrackBar1->setTickInterval(1);
    place(TrackBar1, { 759, 111, 124, 22 });

    Label3 = MakeLabel("Label3", QStringLiteral("比特率与采样率："));
    place(Label3, { 763, 135, 120, 14 });
    ComboBox1 = Named(new QComboBox, "ComboBox1");
    // Items follow BitratePresets in order, so a combo index is a preset index; PresetBitrate and
    // the fit-size choice both rely on this.
    for (const BitratePreset &preset : BitratePresets)
        ComboBox1->addItem(QString::fromUtf8(preset.text.data(), static_cast<qsizetype>(preset.text.size())));
    place(ComboBox1, { 763, 151, 116, 22 });
    // activated fires only on the user's choice, never on setCurrentIndex, so FormCreate,
    // LoadSettings and FitSize1Click can set the index without this handler running.
    connect(ComboBox1, &QComboBox::activated, this, &TfrmMain::ComboBox1Change);

    lblDone = MakeLabel("lblDone", QStringLiteral("完成文件："));
    showDoneInLinkColour();
    place(lblDone, { 763, 191, 129, 14 });

    Label6 = MakeLabel("Label6", QStringLiteral("模式："));
    place(Label6, { 763, 225, 100, 14 });
    ComboBox4 = Named(new QComboBox, "ComboBox4");
    // Index 2 is mono; estimateChoices and checkedRowTotals test for exactly that index.
    ComboBox4->addItems({ QStringLiteral("自动"), QStringLiteral("立体声"), QStringLiteral("单声道") });
    place(ComboBox4, { 763, 241, 116, 22 });

    Label5 = MakeLabel("Label5", QStringLiteral("优先级："));
    place(Label5, { 763, 274, 100, 14 });
    ComboBox3 = Named(new QComboBox, "ComboBox3");
    // FormCreate selects index 1 before the settings load. Like ComboBox1, only the user's choices
    // reach ComboBox3Change.
    ComboBox3->addItems({ QStringLiteral("高于标准"), QStringLiteral("标准(推荐)"),
        QStringLiteral("低于标准"), QStringLiteral("低") });
    place(ComboBox3, { 763, 290, 116, 22 });
    connect(ComboBox3, &QComboBox::activated, this, &TfrmMain::ComboBox3Change);

    Button4 = Named(new QPushButton(QStringLiteral("清除列表(&C)")), "Button4");
    Button4->setEnabled(false);
    place(Button4, { 783, 322, 98, 25 });
    connect(Button4, &QPushButton::clicked, this, &TfrmMain::Button4Click);

    Button1 = Named(new QPushButton(QStringLiteral("调整大小(&R)！")), "Button1");
    Button1->setEnabled(false);
    place(Button1, { 784, 358, 96, 25 });
    connect(Button1, &QPushButton::clicked, this, &TfrmMain::Button1Click);

    // Kept from the first layout of the window: hidden, disabled, without a task.
    Button3 = Named(new QPushButton(QStringLiteral("目标文件夹")), "Button3");
    Button3->setEnabled(false);
    place(Button3, { 763, 50, 116, 25 });
    Button3->hide();

    Label4 = MakeLabel("Label4", QStringLiteral("总体："));
    // The progress rows are tied to the left and bottom, so they stay under the list. The percent
    // and time labels are tied to the right and bottom and follow the list's right edge.
    TabControl1->place(Label4, { 16, 370, 38, 14 }, leftBottom);
    PBarTotal = Named(new QProgressBar, "PBarTotal");
    PBarTotal->setRange(0, 100);
    PBarTotal->setValue(0);
    PBarTotal->setTextVisible(false);
    TabControl1->place(PBarTotal, { 54, 371, 513, 12 }, leftBottom);
    Label7 = MakeLabel("Label7", QStringLiteral("文件："));
    TabControl1->place(Label7, { 16, 390, 38, 14 }, leftBottom);
    PBar = Named(new QProgressBar, "PBar");
    PBar->setRange(0, 100);
    PBar->setValue(0);
    PBar->setTextVisible(false);
    TabControl1->place(PBar, { 54, 391, 513, 12 }, leftBottom);

    lblTotalDone = MakeLabel("lblTotalDone", QStringLiteral("0%"));
    TabControl1->place(lblTotalDone, { 587, 370, 29, 14 }, rightBottom);
    lblEstTime = MakeLabel("lblEstTime", QStringLiteral("估计时间： 00:00:00"));
    TabControl1->place(lblEstTime, { 616, 370, 126, 14 }, rightBottom);
    lblFileDone = MakeLabel("lblFileDone", QStringLiteral("0%"));
    TabControl1->place(lblFileDone, { 587, 390, 29, 14 }, rightBottom);
    lblElapTime = MakeLabel("lblElapTime", QStringLiteral("逝去时间： 00:00:00"));
    TabControl1->place(lblElapTime, { 616, 390, 126, 14 }, rightBottom);

    // After each layout pass, FormResize sets the progress bars' width from the list's new width.
    TabControl1->setAfterLayout([this] { FormResize(); });

    Timer1 = Named(new QTimer(this), "Timer1");
    // A one-second interval; the timer is not started here.
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TfrmMain::Timer1Timer);
}

void TfrmMain::buildMenus()
{
    // Shortcut texts follow a tab: the menu shows them, while the keys themselves are handled on
    // their release by FormKeyUp, so an item never runs twice.
    const auto item = [this](QMenu *menu, const char *name, const QString &caption, bool enabled) {
        QAction *action = Named(menu->addAction(caption), name);
        action->setEnabled(enabled);
        return action;
    };
    MenuBar1 = Named(new QMenuBar(this), "MenuBar1");
    setMenuBar(MenuBar1);

    File1 = Named(MenuBar1->addMenu(QStringLiteral("文件(&F)")), "File1");
    Addfiles1 = item(File1, "Addfiles1", QStringLiteral("添加文件夹(&A)...\tCtrl+O"), true);
    AddFolder1 = item(File1, "AddFolder1", QStringLiteral("添加整个文件夹(&D)...\tCtrl+D"), true);
    Named(File1->addSeparator(), "N2");
    Removeselected2 = item(File1, "Removeselected2", QStringLiteral("移除选定文件(&R)\tDel"), false);
    Clearfilelist2 = item(File1, "Clearfilelist2", QStringLiteral("清除列表(&C)"), false);
    Named(File1->addSeparator(), "N4");
    Exit1 = item(File1, "Exit1", QStringLiteral("退出(&X)\tCtrl+Q"), true);

    Setiings1 = Named(MenuBar1->addMenu(QStringLiteral("设置(&S)")), "Setiings1");
    Settings1 = item(Setiings1, "Settings1", QStringLiteral("设置(&S)..."), true);
    FitSize1 = item(Setiings1, "FitSize1", QStringLiteral("按容量选择比特率(&F)..."), false);

    About1 = Named(MenuBar1->addMenu(QStringLiteral("帮助(&H)")), "About1");
    Help1 = item(About1, "Help1", QStringLiteral("帮助(&H)\tF1"), true);
    Named(About1->addSeparator(), "N3");
    About2 = item(About1, "About2", QStringLiteral("关于(&A)..."), true);

    PopupMenu1 = Named(new QMenu(this), "PopupMenu1");
    Removefile1 = item(PopupMenu1, "Removefile1", QStringLiteral("移除文件(&R)"), false);
    Named(PopupMenu1->addSeparator(), "N1");
    Checkall1 = item(PopupMenu1, "Checkall1", QStringLiteral("全选(&A)"), false);
    Uncheckall1 = item(PopupMenu1, "Uncheckall1", QStringLiteral("全不选(&U)"), false);
    Named(PopupMenu1->addSeparator(), "N5");
    OpenFolder1 = item(PopupMenu1, "OpenFolder1", QStringLiteral("打开所在文件夹(&O)"), false);
    OpenResult1 = item(PopupMenu1, "OpenResult1", QStringLiteral("打开结果(&P)"), false);

    // The Add command has three callers: Addfiles1, ToolButton1 and Button2 all run Button2Click.
    // Clear and Remove are shared the same way.
    connect(Addfiles1, &QAction::triggered, this, &TfrmMain::Button2Click);
    connect(AddFolder1, &QAction::triggered, this, &TfrmMain::AddFolder1Click);
    connect(Removeselected2, &QAction::triggered, this, &TfrmMain::Removefile1Click);
    connect(Clearfilelist2, &QAction::triggered, this, &TfrmMain::Button4Click);
    connect(Exit1, &QAction::triggered, this, &TfrmMain::Exit1Click);
    connect(Settings1, &QAction::triggered, this, &TfrmMain::Settings1Click);
    connect(FitSize1, &QAction::triggered, this, &TfrmMain::FitSize1Click);
    connect(Help1, &QAction::triggered, this, &TfrmMain::Help1Click);
    connect(About2, &QAction::triggered, this, &TfrmMain::About2Click);
    connect(Removefile1, &QAction::triggered, this, &TfrmMain::Removefile1Click);
    connect(Checkall1, &QAction::triggered, this, &TfrmMain::Checkall1Click);
    connect(Uncheckall1, &QAction::triggered, this, &TfrmMain::Uncheckall1Click);
    // PopupMenu1Popup runs just before the context menu appears, so the items' state can be set
    // for the rows at that moment.
    connect(PopupMenu1, &QMenu::aboutToShow, this, &TfrmMain::PopupMenu1Popup);
    connect(OpenFolder1, &QAction::triggered, this, &TfrmMain::OpenFolder1Click);
    connect(OpenResult1, &QAction::triggered, this, &TfrmMain::OpenResult1Click);
}

void TfrmMain::buildToolBar()
{
    ToolBar1 = Named(new QToolBar(this), "ToolBar1");
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    // 70 leaves room for the 68-pixel-high buttons that PrepareToolBar fixes.
    ToolBar1->setMinimumHeight(70);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // The icons themselves are set later, by PrepareToolBar when the window is shown.
    ToolBar1->setIconSize(QSize(48, 48));
    addToolBar(Qt::TopToolBarArea, ToolBar1);

    const auto button = [this](const char *name, const QString &caption, bool enabled) {
        auto *toolButton = Named(new QToolButton, name);
        toolButton->setText(caption);
        // The caption's access key belongs to the button, menu or side button of the same command: with a
        // second control on one key, Qt would only move the focus between them.
        toolButton->setShortcut(QKeySequence());
        toolButton->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        toolButton->setAutoRaise(true);
        toolButton->setEnabled(enabled);
        ToolBar1->addWidget(toolButton);
        return toolButton;
    };
    // An 8-pixel spacer in the bar, drawn as a vertical line when line is true.
    const auto gap = [this](const char *name, bool line) {
        auto *frame = Named(new QFrame, name);
        frame->setFixedWidth(8);
        if (line)
            frame->setFrameShape(QFrame::VLine);
        ToolBar1->addWidget(frame);
    };
    ToolButton1 = button("ToolButton1", QStringLiteral("添加文件夹(&A)"), true);
    ToolButton2 = button("ToolButton2", QStringLiteral("清除列表(&C)"), false);
    ToolButton3 = button("ToolButton3", QStringLiteral("移除文件(&R)"), false);
    gap("ToolButton4", false);
    ToolButton5 = button("ToolButton5", QStringLiteral("调整大小(&R)"), false);
    gap("ToolButton7", true);
    ToolButton6 = button("ToolButton6", QStringLiteral("设置(&S)"), true);

    connect(ToolButton1, &QToolButton::clicked, this, &TfrmMain::Button2Click);
    connect(ToolButton2, &QToolButton::clicked, this, &TfrmMain::Button4Click);
    connect(ToolButton3, &QToolButton::clicked, this, &TfrmMain::Removefile1Click);
    connect(ToolButton5, &QToolButton::clicked, this, &TfrmMain::Button1Click);
    connect(ToolButton6, &QToolButton::clicked, this, &TfrmMain::Settings1Click);
}

void TfrmMain::buildStatusBar()
{
    StatusBar1 = Named(new QStatusBar(this), "StatusBar1");
    setStatusBar(StatusBar1);
    StatusBar1->setSizeGripEnabled(true);
    const QString texts[5]
        = { QStringLiteral("Brimtoller 1.0 | 需要帮助，请按 F1"), QStringLiteral("总计文件： 0"),
              QStringLiteral("完成文件："), QStringLiteral("完成： 0%"), QStringLiteral("文件： 无") };
    // The first four panels keep these widths. Spare width goes to the fifth panel and lblSummary
    // in a 1 to 2 share, so 300 spare pixels give them 100 and 200.
    const int widths[4] = { 205, 123, 123, 123 };
    for (int i = 0; i < 5; ++i) {
        StatusPanels[i] = Named(new QLabel(texts[i]), "StatusPanel");
        StatusPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        StatusPanels[i]->setFrameShape(QFrame::Panel);
        StatusPanels[i]->setFrameShadow(QFrame::Sunken);
        if (i < 4)
            StatusPanels[i]->setFixedWidth(widths[i]);
        StatusBar1->addWidget(StatusPanels[i], i < 4 ? 0 : 1);
    }
    lblSummary = Named(new ElidedLabel, "lblSummary");
    lblSummary->setFrameShape(QFrame::Panel);
    lblSummary->setFrameShadow(QFrame::Sunken);
    // A long summary ends in "…" at the panel's edge (the whole of it is its tooltip) rather than
    // widening the window.
    lblSummary->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lblSummary->setMinimumWidth(0);
    StatusBar1->addWidget(lblSummary, 2);
}

void TfrmMain::FormCreate()
{
    // An empty encoder path means no encoder was found; the error box is shown, and the window
    // still opens.
    if (m_environment.encoder.empty()) {
        m_desktop.showMessage({ this,
            QStringLiteral("错误！\n找不到 lame.exe：（") + m_environment.programFolder
                + QStringLiteral(")."),
            QStringLiteral("错误 "), QMessageBox::Critical, QMessageBox::Ok, QMessageBox::NoButton });
    }
    ComboBox1->setCurrentIndex(DefaultPresetIndex);
    ComboBox3->setCurrentIndex(1);
    ComboBox4->setCurrentIndex(0);
    ListView1Click();
    LoadSettings();
    // Needs the settings that LoadSettings has just read into m_state.
    restoreWindowPlace();
    m_osVersionNumber = m_environment.osVersionNumber;
    // Taken after LoadSettings, so it holds the stored priority rather than the default index 1.
    m_confirmedPriorityIndex = ComboBox3->currentIndex();
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    // FormCloseQuery
    if (m_run->isRunning()) {
        // No new file starts while the question is open.
        m_run->setStartsHeld(true);
        const auto answer = m_desktop.showMessage(
            { this, QStringLiteral("文件正在处理中...要停止调整文件吗？"), QStringLiteral("Brimtoller"),
                QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No });
        // Released before the answer is acted on, so after a No the run goes on as before.
        m_run->setStartsHeld(false);
        if (answer != QMessageBox::Yes) {
            event->ignore();
            return;
        }
        // The window goes now, and no encoder may outlive it: end the run's encoders at once.
        m_run->abort();
    }
    // The window place is written only after the settings were written, so a failing file gives
    // one error box, not two.
    if (SaveSettings())
        SaveWindowPlace();
    // The window closes even when saving failed.
    event->accept();
}

void TfrmMain::Exit1Click()
{
    close();
}

void TfrmMain::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // The check covers a palette change that comes before lblDone exists.
    if (event->type() == QEvent::PaletteChange && lblDone != nullptr) {
        showDoneInLinkColour();
    }
}

void TfrmMain::showDoneInLinkColour()
{
    // The count of files done stands out in the palette's link colour, whatever the palette.
    QPalette palette = lblDone->palette();
    // The window's Link colour becomes the label's WindowText, the role a QLabel draws its text
    // with; it is applied again on every palette change.
    palette.setColor(QPalette::WindowText, this->palette().color(QPalette::Link));
    lblDone->setPalette(palette);
}

void TfrmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    PrepareToolBar();
}

void TfrmMain::PrepareToolBar()
{
    // The icon list is built once; later calls only attach it again and refit the bar.
    if (m_toolBarIcons.empty()) {
        // The OS version number picks the set: resources :/icon1 to :/icon5, or :/icon11 to
        // :/icon15.
        const bool firstSet = UsesFirstPictureSet(m_osVersionNumber);
        for (int i = 1; i <= 5; ++i)
            m_toolBarIcons.emplace_back(QStringLiteral(":/icon%1").arg(firstSet ? i : i + 10));
        ++m_toolBarBuilds;
    }
    QToolButton *const buttons[5] = { ToolButton1, ToolButton2, ToolButton3, ToolButton5, ToolButton6 };
    for (int i = 0; i < 5; ++i) {
        // Icons go in order to buttons 1, 2, 3, 5 and 6; the spacer frames get none.
        buttons[i]->setIcon(m_toolBarIcons[static_cast<std::size_t>(i)]);
        buttons[i]->setFixedSize(95, 68);
    }
    // The one-pixel grow and shrink ends at the same size but takes the window through a resize,
    // so its layout is redone with the fixed button sizes.
    resize(width() + 1, height());
    resize(width() - 1, height());
    FormResize();
}

void TfrmMain::FormResize()
{
    // The bars take the list's width less 210 pixels for the percent and time labels to their
    // right: a 730-pixel list gives 520-pixel bars.
    const int barWidth = ListView1->width() - 210;
    PBar->resize(barWidth, PBar->height());
    PBarTotal->resize(barWidth, PBarTotal->height());
}

bool TfrmMain::runInProgress() const
{
    return m_run->isRunning();
}

bool TfrmMain::FormKeyUp(QKeyEvent *event)
{
    // Only the release counts, and auto-repeat releases are dropped, so holding a key runs its
    // command once.
    if (event->type() != QEvent::KeyRelease || event->isAutoRepeat())
        return false;
    const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
    // During a run only Escape is handled, and it goes to Button1Click, the start button's
    // handler.
    if (!runInProgress()) {
        if (event->key() == Qt::Key_F1) {
            Help1Click();
            return true;
        }
        if (ctrl && event->key() == Qt::Key_O) {
            Button2Click();
            return true;
        }
        if (ctrl && event->key() == Qt::Key_D) {
            AddFolder1Click();
            return true;
        }
        if (ctrl && event->key() == Qt::Key_Q) {
            Exit1Click();
            return true;
        }
    } else if (event->key() == Qt::Key_Escape) {
        Button1Click();
        return true;
    }
    return false;
}

bool TfrmMain::ListView1KeyUp(QKeyEvent *event)
{
    if (event->isAutoRepeat() || event->key() != Qt::Key_Delete)
        return false;
    // Delete on an empty list or during a run is not taken, and the event goes on to the list.
    if (ListView1->rowCount() == 0 || runInProgress())
        return false;
    Removefile1Click();
    return true;
}

bool TfrmMain::eventFilter(QObject *watched, QEvent *event)
{
    // Events of type KeyRelease are QKeyEvents, which is what the cast assumes.
    if (watched == ListView1 && event->type() == QEvent::KeyRelease)
        return ListView1KeyUp(static_cast<QKeyEvent *>(event));
    return QMainWindow::eventFilter(watched, event);
}

void TfrmMain::LoadSettings()
{
    // Reads the file anew on every call, so whatever the settings dialog wrote is picked up.
    m_state.settings = ReadSettings(IniFile(m_environment.settingsFile));
    const Settings &stored = m_state.settings;
    TrackBar1->setValue(stored.Quality);
    // An index outside a list's items leaves it without a selection. Setting them from here runs
    // no change handler: nothing is re-estimated and the priority warning stays quiet.
    const auto select = [](QComboBox *box, int index) {
        // For example, a stored PresetIndex of 99 with fewer items gives -1, a combo box with
        // nothing selected.
        box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
    };
    select(ComboBox1, stored.PresetIndex);
    select(ComboBox4, stored.ChannelMode);
    select(ComboBox3, stored.PriorityIndex);
}

Settings TfrmMain::currentSettings() const
{
    Settings current = m_state.settings;
    // The folder of the last file picked in a dialog becomes LastFolder; with no pick, the stored
    // LastFolder stays.
    if (!m_dialogFiles.isEmpty())
        current.LastFolder = Utf8(FolderOf(m_dialogFiles.last()));
    current.Quality = TrackBar1->value();
    current.PresetIndex = ComboBox1->currentIndex();
    current.ChannelMode = ComboBox4->currentIndex();
    current.PriorityIndex = ComboBox3->currentIndex();
    return current;
}

bool TfrmMain::SaveSettings()
{
    IniFile file(m_environment.settingsFile);
    const bool saved = WriteWindowSettings(file, currentSettings());
    if (!saved)
        ShowSettingsWriteFailure(m_desktop, this, PathText(m_environment.settingsFile));
    return saved;
}

void TfrmMain::restoreWindowPlace()
{
    const Settings &stored = m_state.settings;
    QList<QRect> screens;
    // The primary screen's free area comes first in the list, then the other screens' areas in
    // Qt's order.
    QScreen *primary = QGuiApplication::primaryScreen();
    if (primary != nullptr)
        screens << primary->availableGeometry();
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen != primary)
            screens << screen->availableGeometry();
    }
    const WindowPlace place = RestoredWindowPlace(stored, DefaultWindowSize, screens, positionsAllowed());
    // With a top-left, the whole rectangle is set. Without one, only the size is set, and the
    // window system places the window.
    if (place.topLeft)
        setGeometry(QRect(*place.topLeft, place.size));
    else
        resize(place.size);
    // The stored widths are those of the list in the stored window; the path columns follow the window's
    // size from there.
    FileListView::ColumnWidths widths = ListView1->columnWidthsFor(ListWidthFor(width()));
    bool anyStored = false;
    // A stored width of 0 or less keeps the width computed for the present list in that column.
    for (std::size_t column = 0; column < widths.size(); ++column) {
        if (stored.ColumnWidths[column] > 0) {
            widths[column] = stored.ColumnWidths[column];
            anyStored = true;
        }
    }
    // The second argument is the list width the stored widths belong to. It comes from the stored
    // window width or, when that is 0, from the present width.
    if (anyStored)
        ListView1->setColumnWidths(
            widths, ListWidthFor(stored.WindowWidth > 0 ? stored.WindowWidth : width()));
    // Maximizing comes last, after the normal geometry has been set, so a later restore returns to
    // that geometry.
    if (stored.WindowMaximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

bool TfrmMain::positionsAllowed()
{
    // Wayland leaves the place of a window to the compositor.
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool TfrmMain::SaveWindowPlace()
{
    // Starts from the loaded settings, so every field not set here is written as it was read.
    Settings place = m_state.settings;
    // Its normal place, for a maximized window too, so that it opens there when it is restored.
    const QRect normal = normalGeometry();
    // Under Wayland the stored position is left as loaded, and only the size is updated.
    if (positionsAllowed()) {
        place.WindowLeft = normal.x();
        place.WindowTop = normal.y();
    }
    place.WindowWidth = normal.width();
    place.WindowHeight = normal.height();
    place.WindowMaximized = isMaximized();
    // Widths are taken for the list of the normal-sized window, the same basis restoreWindowPlace
    // measures them against.
    const FileListView::ColumnWidths widths = ListView1->columnWidthsFor(ListWidthFor(normal.width()));
    std::copy(widths.begin(), widths.end(), place.ColumnWidths.begin());
    IniFile file(m_environment.settingsFile);
    const bool saved = WriteWindowPlace(file, place);
    if (!saved)
        ShowSettingsWriteFailure(m_desktop, this, PathText(m_environment.settingsFile));
    return saved;
}

void TfrmMain::Settings1Click()
{
    // Reloaded first, so the dialog starts from what the file says now.
    LoadSettings();
    const bool keptTag = m_state.settings.KeepTag;
    TfrmSettings dialog(m_desktop, m_environment.settingsFile, m_state.settings, m_environment.programFolder,
        m_osVersionNumber, this);
    // The dialog gets targetsOverSources as its check of a chosen Settings.
    dialog.setTargetCheck([this](const Settings &chosen) { return targetsOverSources(chosen); });
    dialog.exec();
    // Whatever the dialog did, the file now says what holds.
    LoadSettings();
    // The tag a result carries is part of its estimate.
    if (m_state.settings.KeepTag != keptTag)
        ComboBox1Change();
    // Runs whatever the dialog's outcome, since the result of exec is not looked at.
    updateTargets();
}

PresetTotals TfrmMain::checkedRowTotals(int &unestimated) const
{
    PresetTotals totals;
    // Checked rows with no basis count as unestimated and add nothing to the totals; unchecked
    // rows count in neither.
    unestimated = 0;
    const bool mono = ComboBox4->currentIndex() == 2;
    const FileListModel &rows = *ListView1->rows();
    for (int i = 0; i < rows.rowCount(); ++i) {
        const FileRow &row = rows.row(i);
        if (!row.checked)
            continue;
        if (row.estimate.basis)
            totals.add(*row.estimate.basis, row.estimate.resultTagBytes, mono);
        else
            ++unestimated;
    }
    return totals;
}

void TfrmMain::FitSize1Click()
{
    int unestimated = 0;
    const PresetTotals totals = checkedRowTotals(unestimated);
    // The size is read when asked for, so a change made to the file since the start is seen.
    m_state.settings.FitMegabytes = ReadSettings(IniFile(m_environment.settingsFile)).FitMegabytes;
    std::optional<std::int64_t> freeMegabytes;
    // Free space is offered only when results go into one folder. Otherwise freeMegabytes stays
    // empty, as it also does when m_diskFree returns nothing.
    if (m_state.settings.ResultPlace == Settings::IntoFolder) {
        if (const auto free = m_diskFree(m_state.settings.ResultFolder))
            freeMegabytes = static_cast<std::int64_t>(*free / TfrmFitSize::BytesPerMegabyte);
    }
    TfrmFitSize dialog(totals, unestimated, m_state.settings.FitMegabytes, this, freeMegabytes);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const std::optional<std::size_t> preset = dialog.chosenPreset();
    // Accepted without a preset leaves the preset and the stored size as they were.
    if (!preset)
        return;
    // As the user's own choice of the preset: every row is estimated anew, and the choice is kept.
    ComboBox1->setCurrentIndex(static_cast<int>(*preset));
    ComboBox1Change();
    m_state.settings.FitMegabytes = dialog.megabytes();
    IniFile file(m_environment.settingsFile);
    // The fit size is written only after SaveSettings succeeds; a failing SaveSettings has already
    // shown its own error box.
    if (SaveSettings() && !WriteFitSizeSetting(file, m_state.settings))
        ShowSettingsWriteFailure(m_desktop, this, PathText(m_environment.settingsFile));
}

void TfrmMain::updateFitSize()
{
    // The null check lets it run while m_run does not exist. Otherwise, fitting needs at least one
    // checked row and no run in progress.
    FitSize1->setEnabled(m_run != nullptr && !m_run->isRunning() && ListView1->rows()->checkedCount() > 0);
}

void TfrmMain::Help1Click()
{
    OpenHelpFile(this, m_desktop, m_environment.programFolder);
}

void TfrmMain::About2Click()
{
    TfrmAbout about(m_desktop, m_environment.programFolder, m_osVersionNumber, this);
    about.exec();
}

RowEstimateChoices TfrmMain::estimateChoices() const
{
    // The result carries the tag the transfer will write, and a mono mix sizes its stream.
    const bool keepTag = m_state.settings.KeepTag;
    // The bitrate is that of the preset at the combo box's index. The lambda holds its own copy of
    // keepTag, so a later settings change does not reach choices made already.
    return RowEstimateChoices { PresetBitrate(ComboBox1->currentIndex()),
        [keepTag](const std::filesystem::path &source) { return ResultTagBytes(source, keepTag); },
        ComboBox4->currentIndex() == 2 };
}
