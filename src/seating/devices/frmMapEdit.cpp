/*
 * Builds and drives the device maintenance screen: a seat map beside four folding panels for the
 * seat layout, keypad settings, base settings and keypad test details, with a legend above them
 * and a bottom bar for control and test modes. instance() creates the window once, registers
 * KeepSeatShow as its keep step and runs Form_Load. Form_Load fills the controls from the system
 * settings, installs the receivers through which the device host calls back, and marks the screen
 * open. The control events lead into MenuClick, ExpandTick and ExpandChange, and the panel
 * handlers. A close first saves the seat map and may be refused; once it goes on, Form_Unload
 * detaches the receivers, keeps the keypad number and switches back to the main screen.
 */
#include "seating/devices/frmMapEdit.h"

#include "controls/PropertyBag.h"
#include "controls/utlSeatMap.h"
#include "controls/utlXPGroup.h"
#include "core/FormSwitch.h"
#include "core/MsgBox.h"
#include "core/SysPar.h"
#include "core/Twips.h"
#include "core/VbColor.h"
#include "core/mdlGeneralSub.h"
#include "core/mdlIniFile.h"
#include "core/widgets/SwitchForm.h"
#include "core/widgets/mdlCommonCtl6.h"
#include "core/widgets/mdlForm.h"
#include "core/widgets/mdlGeneralCtl.h"
#include "core/widgets/utlNumText.h"
#include "data/mdlDbPrivate.h"
#include "data/mdlFlowPar.h"
#include "data/mdlKeyTable.h"
#include "data/mdlSysDB.h"
#include "links/ScreenReceivers.h"
#include "links/frmSDK.h"
#include "links/sdk/BaseConnection.h"
#include "links/sdk/SdkObjects.h"
#include "seating/devices/MapEditCommon.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>

namespace vt {

namespace {

// The keypad number box keeps its value from one visit to the next.
double gKeyIdLast = 1;

// Sets the object name and hands back the same widget, so a control can be created, named and
// stored in one expression.
template <class T> T* Named(T* w, const QString& name)
{
    w->setObjectName(name);
    return w;
}

QPushButton* Button(QWidget* parent, const QString& name, const QString& text, QRect px)
{
    auto* b = Named(new QPushButton(text, parent), name);
    b->setGeometry(px);
    return b;
}

// An empty name leaves the label without an object name, as the many plain caption labels do.
QLabel* Label(QWidget* parent, const QString& text, QRect px, const QString& name = QString())
{
    auto* l = new QLabel(text, parent);
    if (!name.isEmpty())
        l->setObjectName(name);
    l->setGeometry(px);
    return l;
}

utlNumText* NumBox(QWidget* parent, const QString& name, QRect px)
{
    auto* n = Named(new utlNumText(parent), name);
    n->setGeometry(px);
    return n;
}

// Form_Load sets every number box through this: the bounds first, then the starting value.
void SetRange(utlNumText* box, int lo, int hi, double value)
{
    box->setMin(lo);
    box->setMax(hi);
    box->setValue(value);
}

} // namespace

frmMapEdit* frmMapEdit::instance()
{
    // self_ is a QPointer and the window deletes itself on close, so after a close the next call
    // builds, registers and loads a new window.
    if (!self_) {
        self_ = new frmMapEdit();
        FormLoaded(self_);
        // The seat captions chosen go to the settings when the screen closes,
        // and at an end from outside among the steps that keep data.
        SetFormKeep(self_, [f = self_.data()] { f->KeepSeatShow(); });
        self_->Form_Load();
    }
    return self_;
}

QObject* frmMapEdit::ShowScreen()
{
    // Builds the screen on first use, shows and raises it, and hands the window back as a QObject.
    frmMapEdit* f = instance();
    f->show();
    f->raise();
    return f;
}

frmMapEdit::frmMapEdit() : QWidget(nullptr, Qt::Window | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmMapEdit"));
    setWindowTitle(QStringLiteral("设备维护"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    resize(TwipsToPx(15270), TwipsToPx(11145));
    BuildFrame();
    BuildSeatTable();
}

frmMapEdit::~frmMapEdit()
{
    // However the window went, the host must not call into it any more.
    if (self_ == this || self_.isNull()) {
        gMapEditReceiver = {};
        gbMapEditOpen = false;
    }
}

void frmMapEdit::BuildFrame()
{
    // Legend box.
    picTest = Named(new QFrame(this), QStringLiteral("picTest"));
    picTest->setFrameShape(QFrame::Box);
    picTest->setGeometry(8, 8, TwipsToPx(2865), 150);
    Label(picTest, QStringLiteral("状态指示"), {6, 2, 120, 18});
    for (int i = 0; i < 3; ++i) {
        // Three colour swatches with captions that ApplyTestLegend fills; the three radio buttons
        // are built but stay hidden.
        picSign[i] = Label(picTest, QString(), {8, 22 + i * 20, 16, 14}, QStringLiteral("picSign%1").arg(i));
        picSign[i]->setAutoFillBackground(true);
        sLabScanSign[i] =
            Label(picTest, QString(), {30, 20 + i * 20, 100, 18}, QStringLiteral("sLabScanSign%1").arg(i));
        optTest[i] = Named(new QRadioButton(picTest), QStringLiteral("optTest%1").arg(i));
        optTest[i]->setText(QStringList{QStringLiteral("显示全部"), QStringLiteral("显示弱电"),
                                        QStringLiteral("显示故障设备")}[i]);
        optTest[i]->hide();
    }
    Label(picTest, QStringLiteral("键盘识别"), {4, 92, 56, 20});
    cbSeatShowKeyTag = Named(new QComboBox(picTest), QStringLiteral("cbSeatShowKeyTag"));
    cbSeatShowKeyTag->setGeometry(58, 90, 130, 22);
    Label(picTest, QStringLiteral("座位显示"), {4, 120, 56, 20});
    cboSeatShow = Named(new QComboBox(picTest), QStringLiteral("cboSeatShow"));
    cboSeatShow->setGeometry(58, 118, 130, 22);
    // activated comes from a user's choice; setting the index in code does not emit it.
    connect(cbSeatShowKeyTag, &QComboBox::activated, this, [this] { SeatShowKeyTagClick(); });
    connect(cboSeatShow, &QComboBox::activated, this, [this] { SeatShowClick(); });
    for (int i = 0; i < 3; ++i)
        connect(optTest[i], &QRadioButton::clicked, this, [this, i] { ApplyTestLegend(i); });

    // Folding panels.
    picGroup = Named(new QWidget(this), QStringLiteral("picGroup"));
    picGroup->setGeometry(8, 166, TwipsToPx(2865), 500);
    const QString captions[4] = {QStringLiteral("键盘布局"), QStringLiteral("键盘设置"),
                                 QStringLiteral("基站设置"), QStringLiteral("键盘检测详细信息")};
    // Pixel heights the panels start with before ReadProperties runs.
    const int heights[4] = {262, 226, 170, 300};
    for (int i = 0; i < 4; ++i) {
        auto* g = Named(new utlXPGroup(picGroup), QStringLiteral("utlXPGroup%1").arg(i));
        g->setGeometry(0, 0, TwipsToPx(2865), heights[i]);
        xpGroup[i] = g;
        // Both handlers get the panel's index: ExpandTick opens or closes panels, ExpandChange
        // deals with what follows from that.
        connect(g, &utlXPGroup::ExpandChange, this, [this, i] { ExpandChange(i); });
        connect(g, &utlXPGroup::ExpandTick, this, [this, i] { ExpandTick(i); });
    }
    BuildLayoutPanel(xpGroup[0]);
    BuildKeyPanel(xpGroup[1]);
    BuildBasePanel(xpGroup[2]);
    BuildScanPanel(xpGroup[3]);
    // Reading the (default) settings takes the heights and resets the caption.
    for (int i = 0; i < 4; ++i) {
        xpGroup[i]->ReadProperties(PropertyBag());
        xpGroup[i]->setCaption(captions[i]);
    }

    // Seat map.
    seatMap = Named(new utlSeatMap(this), QStringLiteral("utlSeatMap"));
    // Large halls give small seats: seat and keypad numbers must still not overlap.
    seatMap->setFitCaptions(true);
    // The sample cell looks like a seat of the map.
    picCell->setAutoFillBackground(true);
    // picCell was built by BuildLayoutPanel above, so this has to come after the panels.
    QPalette cell = picCell->palette();
    cell.setColor(QPalette::Window, FromVbColor(seatMap->ColorSeat()));
    picCell->setPalette(cell);
    seatMap->move(TwipsToPx(3150), TwipsToPx(150));
    seatMap->resize(600, 500);
    connect(seatMap, &utlSeatMap::Click, this, [this] { SeatMapClick(); });

    // Bottom bar.
    picBottom = Named(new QFrame(this), QStringLiteral("picBottom"));
    picBottom->resize(790, 34);
    // optType 0 is control mode and 1 is test mode; TypeClick shows the scan frame only for 1.
    const QString types[2] = {QStringLiteral("表决单元控制"), QStringLiteral("表决单元检测")};
    for (int i = 0; i < 2; ++i) {
        optType[i] = Named(new QRadioButton(types[i], picBottom), QStringLiteral("optType%1").arg(i));
        optType[i]->setGeometry(4 + i * 104, 6, 102, 22);
        connect(optType[i], &QRadioButton::clicked, this, [this, i] { TypeClick(i); });
    }
    cmdMenu[4] = Button(picBottom, QStringLiteral("cmdMenu4"), QStringLiteral("显示编号"), {220, 4, 80, 26});
    cmdMenu[1] = Button(picBottom, QStringLiteral("cmdMenu1"), QStringLiteral("键盘关机"), {304, 4, 80, 26});
    // fraScan spans x 214 to 706 of the bar and covers the number and power-off buttons at 220 and
    // 304. It is built after them and fills its background, so it hides them while test mode shows
    // it.
    fraScan = Named(new QFrame(picBottom), QStringLiteral("fraScan"));
    fraScan->setGeometry(214, 0, 492, 34);
    fraScan->setAutoFillBackground(true);
    Label(fraScan, QStringLiteral("扫描模式："), {4, 8, 66, 20});
    cboScanStyle = Named(new QComboBox(fraScan), QStringLiteral("cboScanStyle"));
    cboScanStyle->setGeometry(70, 6, 90, 22);
    // The online test (index 0) takes legend 1, the sign-in test (index 1) takes legend 0.
    connect(cboScanStyle, &QComboBox::currentIndexChanged, this,
            [this](int i) { ApplyTestLegend(i == 0 ? 1 : 0); });
    const QString scans[3] = {QStringLiteral("停止检测"), QStringLiteral("开始检测"),
                              QStringLiteral("继续检测")};
    // Left to right the buttons read start (166), continue (248), stop (330), while the index
    // stays 0 stop, 1 start, 2 continue for ScanBoxKey.
    const int scanAt[3] = {330, 166, 248};
    for (int i = 0; i < 3; ++i) {
        cmdScan[i] = Button(fraScan, QStringLiteral("cmdScan%1").arg(i), scans[i], {scanAt[i], 4, 78, 26});
        connect(cmdScan[i], &QPushButton::clicked, this, [this, i] { ScanBoxKey(i); });
    }
    txtScanID = Named(new QLineEdit(fraScan), QStringLiteral("txtScanID"));
    txtScanID->setGeometry(412, 6, 76, 22);
    txtScanID->setEnabled(false);
    cmdMenu[0] = Button(picBottom, QStringLiteral("cmdMenu0"), QStringLiteral("返回"), {712, 4, 74, 26});
    // Menu buttons 2, 3, 5 and 6 sit in the layout panel and are connected there.
    for (int i : {0, 1, 4})
        connect(cmdMenu[i], &QPushButton::clicked, this, [this, i] { MenuClick(i); });

    // Placed at the top here; resizeEvent moves it to the bottom edge.
    lblBaseOnline = Label(this, QString(), {8, 0, 190, 20}, QStringLiteral("lblBaseOnline"));
}

void frmMapEdit::BuildLayoutPanel(QWidget* p)
{
    lstSeatSet = Named(new QListWidget(p), QStringLiteral("lstSeatSet"));
    lstSeatSet->setGeometry(4, 28, 183, 66);
    connect(lstSeatSet, &QListWidget::currentRowChanged, this, [this](int row) { SeatSetClick(row); });
    // All four setting pages share one place; SeatSetClick gets the row picked in lstSeatSet.
    for (int i = 0; i < 4; ++i) {
        picSeatSet[i] = Named(new QWidget(p), QStringLiteral("picSeatSet%1").arg(i));
        picSeatSet[i]->setGeometry(4, 98, 183, 66);
    }
    Label(picSeatSet[0], QStringLiteral("行"), {4, 4, 20, 22});
    untRows = NumBox(picSeatSet[0], QStringLiteral("untRows"), {26, 4, 60, 22});
    Label(picSeatSet[0], QStringLiteral("列"), {94, 4, 20, 22});
    untCols = NumBox(picSeatSet[0], QStringLiteral("untCols"), {116, 4, 60, 22});
    optSeatState[0] =
        Named(new QRadioButton(QStringLiteral("座位"), picSeatSet[1]), QStringLiteral("optSeatState0"));
    optSeatState[0]->setGeometry(4, 4, 80, 22);
    optSeatState[0]->setChecked(true);
    optSeatState[1] =
        Named(new QRadioButton(QStringLiteral("空位"), picSeatSet[1]), QStringLiteral("optSeatState1"));
    optSeatState[1]->setGeometry(90, 4, 80, 22);
    Label(picSeatSet[2], QStringLiteral("座位编号"), {4, 4, 60, 22});
    utlSeatNumber = NumBox(picSeatSet[2], QStringLiteral("utlSeatNumber"), {66, 4, 80, 22});
    chkSeatNumber = Named(new QCheckBox(QStringLiteral("有效座位自动设置"), picSeatSet[2]),
                          QStringLiteral("chkSeatNumber"));
    chkSeatNumber->setGeometry(4, 30, 170, 22);
    // The seat number box can be used only while automatic numbering is off.
    connect(chkSeatNumber, &QCheckBox::toggled, this, [this](bool on) { utlSeatNumber->setEnabled(!on); });
    Label(picSeatSet[3], QStringLiteral("键盘编号"), {4, 0, 60, 20});
    utlSeatKeyNo = NumBox(picSeatSet[3], QStringLiteral("utlSeatKeyNo"), {66, 0, 80, 20});
    utlSeatBoxNo = NumBox(picSeatSet[3], QStringLiteral("utlSeatBoxNo"), {150, 0, 30, 20});
    utlSeatBoxNo->hide();
    Label(picSeatSet[3], QStringLiteral("键盘SN"), {4, 22, 60, 20});
    txtKeySN = Named(new QLineEdit(picSeatSet[3]), QStringLiteral("txtKeySN"));
    txtKeySN->setGeometry(66, 22, 114, 20);
    chkAutoBoxKeyNo = Named(new QCheckBox(QStringLiteral("有效座位键盘编号自动设置"), picSeatSet[3]),
                            QStringLiteral("chkAutoBoxKeyNo"));
    chkAutoBoxKeyNo->setGeometry(4, 44, 180, 20);
    chkSeatBoxNo =
        Named(new QCheckBox(QStringLiteral("基站"), picSeatSet[3]), QStringLiteral("chkSeatBoxNo"));
    chkSeatKeyNo =
        Named(new QCheckBox(QStringLiteral("键盘"), picSeatSet[3]), QStringLiteral("chkSeatKeyNo"));
    chkSeatBoxNo->hide();
    chkSeatKeyNo->hide();
    // Automatic keypad numbering disables every manual keypad field, the hidden ones included.
    connect(chkAutoBoxKeyNo, &QCheckBox::toggled, this, [this](bool on) {
        for (QWidget* w : std::initializer_list<QWidget*>{utlSeatKeyNo, txtKeySN, utlSeatBoxNo, chkSeatBoxNo,
                                                          chkSeatKeyNo})
            w->setEnabled(!on);
    });

    cmdSeatSet = Button(p, QStringLiteral("cmdSeatSet"), QStringLiteral("设置"), {4, 168, 56, 24});
    connect(cmdSeatSet, &QPushButton::clicked, this, [this] { ApplySeatSet(); });
    cmdMenu[2] = Button(p, QStringLiteral("cmdMenu2"), QStringLiteral("保存数据"), {64, 168, 60, 24});
    cmdMenu[3] = Button(p, QStringLiteral("cmdMenu3"), QStringLiteral("表格设置"), {127, 168, 60, 24});
    // A sample cell with the seat number centred on top and the keypad number right-aligned below;
    // BuildFrame colours it like a seat.
    picCell = Named(new QFrame(p), QStringLiteral("picCell"));
    picCell->setFrameShape(QFrame::Box);
    picCell->setGeometry(4, 198, 86, 58);
    labSeatTxt[0] = Label(picCell, QStringLiteral("座位编号"), {4, 4, 78, 24}, QStringLiteral("labSeatTxt0"));
    labSeatTxt[0]->setAlignment(Qt::AlignCenter);
    labSeatTxt[1] =
        Label(picCell, QStringLiteral("键盘编号"), {4, 32, 78, 22}, QStringLiteral("labSeatTxt1"));
    labSeatTxt[1]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cmdMenu[5] = Button(p, QStringLiteral("cmdMenu5"), QStringLiteral("座位字体"), {96, 200, 90, 24});
    cmdMenu[6] = Button(p, QStringLiteral("cmdMenu6"), QStringLiteral("键盘字体"), {96, 230, 90, 24});
    for (int i : {2, 3, 5, 6})
        connect(cmdMenu[i], &QPushButton::clicked, this, [this, i] { MenuClick(i); });
}

void frmMapEdit::BuildKeyPanel(QWidget* p)
{
    Label(p, QStringLiteral("键盘"), {6, 30, 80, 22});
    untID0 = NumBox(p, QStringLiteral("untID0"), {96, 30, 88, 22});
    Label(p, QStringLiteral("关机时间(分)"), {6, 56, 88, 22});
    untID1 = NumBox(p, QStringLiteral("untID1"), {96, 56, 88, 22});
    Label(p, QStringLiteral("写成功后操作模式"), {6, 82, 170, 20});
    optKeyIniWr[0] = Named(new QRadioButton(QStringLiteral("停止写配置"), p), QStringLiteral("optKeyIniWr0"));
    optKeyIniWr[0]->setGeometry(10, 102, 170, 20);
    optKeyIniWr[0]->setChecked(true);
    optKeyIniWr[1] =
        Named(new QRadioButton(QStringLiteral("编号加1继续写"), p), QStringLiteral("optKeyIniWr1"));
    optKeyIniWr[1]->setGeometry(10, 122, 170, 20);
    CmdRead = Button(p, QStringLiteral("CmdRead"), QStringLiteral("读配置"), {6, 146, 86, 24});
    cmdWrite = Button(p, QStringLiteral("cmdWrite"), QStringLiteral("写配置"), {98, 146, 86, 24});
    cmdStopWrite =
        Button(p, QStringLiteral("cmdStopWrite"), QStringLiteral("停止自动写配置"), {6, 174, 178, 24});
    labKey = Label(p, QString(), {6, 202, 180, 20}, QStringLiteral("labKey"));
    connect(CmdRead, &QPushButton::clicked, this, [this] { KeyRead(); });
    connect(cmdWrite, &QPushButton::clicked, this, [this] { KeyWrite(); });
    connect(cmdStopWrite, &QPushButton::clicked, this, [this] { KeyStopWrite(); });
    tmrAutoSetKey = Named(new QTimer(this), QStringLiteral("tmrAutoSetKey"));
    // Once started it fires every 2 s; Form_Unload stops it.
    tmrAutoSetKey->setInterval(2000);
    connect(tmrAutoSetKey, &QTimer::timeout, this, [this] { tmrAutoSetKey_Timer(); });
}

void frmMapEdit::BuildBasePanel(QWidget* p)
{
    Label(p, QStringLiteral("基站地址"), {6, 30, 80, 22});
    untBaseID0 = NumBox(p, QStringLiteral("untBaseID0"), {96, 30, 88, 22});
    Label(p, QStringLiteral("基站频点"), {6, 56, 80, 22});
    cboBaseID3 = Named(new QComboBox(p), QStringLiteral("cboBaseID3"));
    cboBaseID3->setGeometry(96, 56, 88, 22);
    // The zone range boxes are hidden and tiny; Form_Load gives both a range of 1 to 4096,
    // starting at 1 and 50.
    untBaseZoneMin = NumBox(p, QStringLiteral("untBaseZoneMin"), {0, 0, 10, 10});
    untBaseZoneMax = NumBox(p, QStringLiteral("untBaseZoneMax"), {0, 0, 10, 10});
    untBaseZoneMin->hide();
    untBaseZoneMax->hide();
    cmdBaseIni1 = Button(p, QStringLiteral("cmdBaseIni1"), QStringLiteral("读配置"), {6, 84, 86, 24});
    cmdBaseIni2 = Button(p, QStringLiteral("cmdBaseIni2"), QStringLiteral("写配置"), {98, 84, 86, 24});
    cmdBaseIni3 = Button(p, QStringLiteral("cmdBaseIni3"), QStringLiteral("自动换频"), {6, 112, 178, 24});
    labBase = Label(p, QString(), {6, 140, 180, 20}, QStringLiteral("labBase"));
    connect(cmdBaseIni1, &QPushButton::clicked, this, [this] { BaseRead(); });
    connect(cmdBaseIni2, &QPushButton::clicked, this, [this] { BaseWrite(); });
    connect(cmdBaseIni3, &QPushButton::clicked, this, [this] { BaseAutoChannel(); });
}

void frmMapEdit::BuildScanPanel(QWidget* p)
{
    labScan = Label(p, QString(), {6, 30, 50, 20}, QStringLiteral("labScan"));
    slabNoKey = Label(p, QStringLiteral("0"), {TwipsToPx(685), 30, 60, 20}, QStringLiteral("slabNoKey"));
    LvScan = Named(new QTreeWidget(p), QStringLiteral("LvScan"));
    LvScan->setGeometry(4, 52, 183, 210);
    cmdNoScan = Button(p, QStringLiteral("cmdNoScan"), QStringLiteral("刷新"), {6, 268, 86, 24});
    cmdExport = Button(p, QStringLiteral("cmdExport"), QStringLiteral("导出"), {98, 268, 86, 24});
    connect(cmdNoScan, &QPushButton::clicked, this, [this] { RefreshFaultList(); });
    connect(cmdExport, &QPushButton::clicked, this, [this] { ExportFaultList(); });
}

void frmMapEdit::InstallReceivers()
{
    // The host may answer after the screen went: only a loaded screen is called.
    gMapEditReceiver.ShowPress = [](const QString& tag, const QString& key) {
        if (exists())
            self_->ShowPress(tag, key);
    };
    gMapEditReceiver.KeyConfig = [](int32_t id, int32_t off) {
        if (exists())
            self_->KeyConfig(id, off);
    };
    gMapEditReceiver.baseManageBaseConfig = [](int16_t id, int16_t ch, int16_t lo, int16_t hi, int16_t rf) {
        if (exists())
            self_->baseManageBaseConfig(id, ch, lo, hi, rf);
    };
    gMapEditReceiver.BaseOnline = [](int16_t id, int16_t state) {
        if (exists())
            self_->BaseOnline(id, state);
    };
}

void frmMapEdit::Form_Load()
{
    GuardedRun(QStringLiteral("frmMapEdit_Load"), [&] {
        gCurFormIdx = FormNo::MapEdit;
        ResizeFrm(this, 0);
        // Only the last panel, the test details, starts expanded; StackPanels then lays the four
        // out one under another.
        for (int i = 0; i < 4; ++i)
            xpGroup[i]->ExpandGroup(i == 3, false);
        StackPanels();
        // While mbFormReady is false, showEvent and resizeEvent skip FillMapControl, so the
        // resizing done during the load does not fill a half-built map; it turns true near the
        // end.
        mbFormReady = false;

        lstSeatSet->clear();
        lstSeatSet->addItems({QStringLiteral("初始行列"), QStringLiteral("座位状态"),
                              QStringLiteral("座位编号"), QStringLiteral("座位地址")});
        lstSeatSet->setCurrentRow(0);
        SeatSetClick(0);
        cbSeatShowKeyTag->clear();
        cbSeatShowKeyTag->addItems({QStringLiteral("键盘编号"), QStringLiteral("键盘SN")});
        // Any stored key-tag mode other than 1 picks keypad numbers.
        SetComboIndex(cbSeatShowKeyTag, gSysPar.seatshowkeytag == 1 ? 1 : 0);
        cboSeatShow->clear();
        cboSeatShow->addItems(
            {QStringLiteral("座位编号"), QStringLiteral("键盘"), QStringLiteral("座位编号+键盘")});
        // A stored mode out of range falls back to the seat numbers.
        const int show = gSysPar.seatshowtxt >= 0 && gSysPar.seatshowtxt <= 2 ? gSysPar.seatshowtxt : 0;
        SetComboIndex(cboSeatShow, show);
        ApplyCaptionMode(show, false);

        // Operators at level 1 or below get the map, the first three panels, save and table
        // settings disabled.
        if (gOperatorLevel <= 1) {
            for (int i = 0; i < 3; ++i)
                xpGroup[i]->setEnabledState(false);
            seatMap->setEnabledState(false);
            cmdMenu[2]->setEnabled(false);
            cmdMenu[3]->setEnabled(false);
        }
        picSeatTable->hide();
        picSeatTable->move((width() - picSeatTable->width()) / 2, (height() - picSeatTable->height()) / 2);
        // Must come before the ranges below, which use it as the highest keypad number.
        miMaxKeyNo = 4096;

        LvScan->setSelectionMode(QAbstractItemView::ExtendedSelection);
        LvScan->setEditTriggers(QAbstractItemView::NoEditTriggers);
        LvScan->setRootIsDecorated(false);
        LvScan->header()->setVisible(true);
        // Signals are blocked while the combo is refilled, so no legend change fires halfway; the
        // online test's legend is then applied once.
        cboScanStyle->blockSignals(true);
        cboScanStyle->clear();
        cboScanStyle->addItems({QStringLiteral("在线检测"), QStringLiteral("签到检测")});
        cboScanStyle->setCurrentIndex(0);
        cboScanStyle->blockSignals(false);
        optTest[0]->setChecked(true);
        ApplyTestLegend(1); // the online test's legend

        cboBaseID3->clear();
        for (int i = 1; i <= 32; ++i)
            cboBaseID3->addItem(QString::number(i));
        // The items run "1" to "32", so index 7 picks channel 8.
        cboBaseID3->setCurrentIndex(7);

        SetRange(untRows, 1, 100, giMapRows);
        SetRange(untCols, 1, 100, giMapCols);
        SetRange(utlSeatNumber, 1, 4096, 1);
        SetRange(utlSeatBoxNo, 1, 8, 1);
        SetRange(utlSeatKeyNo, 1, miMaxKeyNo, 1);
        // untID0 starts at the keypad number left at the last close, 1 on the first visit.
        SetRange(untID0, 1, miMaxKeyNo, gKeyIdLast);
        SetRange(untID1, 1, 255, 10);
        SetRange(untBaseID0, 1, 32, 1);
        SetRange(untBaseZoneMin, 1, 4096, 1);
        SetRange(untBaseZoneMax, 1, 4096, 50);
        // Until the base has been read, a write would send the placeholder range.
        cmdBaseIni2->setEnabled(false);
        cmdBaseIni3->setEnabled(false);
        ShowBaseInfo(QString());
        ShowKeyInfo(QString());

        mbMeetVoted = JudgeMeetVoted();
        mbMapSaved = false;
        // When the meeting has already voted, the map leaves edit mode.
        seatMap->setEditMode(!mbMeetVoted);
        SetSeatFont(0, false);
        SetSeatFont(1, false);
        FlashSeatMap(giMapRows, giMapCols, false);
        mdLowVoltage = LowVoltageOf(gSysPar.keyboardtype);
        ExpandChange(4);
        ClearKeyPressed();
        // The screen opens in test mode, with the scan frame shown.
        optType[1]->setChecked(true);
        TypeClick(1);
        InstallReceivers();
        // From here on the host may call in; mbFormReady then lets show and resize fill the map,
        // and BaseOnline shows the base state known so far.
        gbMapEditOpen = true;
        mbFormReady = true;
        BaseOnline(int16_t(gBaseID), int16_t(gBaseState));
    });
}

void frmMapEdit::StackPanels()
{
    // Each panel goes 15 twips below the one before it, at that panel's left and width, keeping
    // its own height: a panel at top 300 and 2000 high puts the next at top 2315.
    for (int i = 1; i < 4; ++i)
        xpGroup[i]->MoveTwips(xpGroup[i - 1]->LeftTwips(),
                              xpGroup[i - 1]->TopTwips() + xpGroup[i - 1]->HeightTwips() + 15,
                              xpGroup[i - 1]->WidthTwips(), xpGroup[i]->HeightTwips());
}

void frmMapEdit::ShowKeyInfo(const QString& text) { labKey->setText(text); }

void frmMapEdit::ShowBaseInfo(const QString& text) { labBase->setText(text); }

void frmMapEdit::ExpandChange(int index)
{
    GuardedRun(QStringLiteral("frmMapEdit_SSTab_Click"), [&] {
        // Every index ends edit mode; panel 1 clears the keypad message, panel 2 the base message,
        // and any other index stops a running test, 4 from Form_Load included.
        if (index == 1)
            ShowKeyInfo(QString());
        else if (index == 2)
            ShowBaseInfo(QString());
        else if (mbTestRunning)
            ScanBoxKey(0);
        seatMap->setEditMode(false);
    });
}

void frmMapEdit::ExpandTick(int index)
{
    // Works as an accordion: opening a panel closes the other three, closing one leaves the rest
    // alone, and all four are restacked afterwards.
    if (index < 0 || index > 3)
        return;
    if (xpGroup[index]->Expand()) {
        for (int i = 0; i < 4; ++i)
            xpGroup[i]->ExpandGroup(i == index, false);
    } else {
        xpGroup[index]->ExpandGroup(false, false);
    }
    StackPanels();
}

void frmMapEdit::TypeClick(int index) { fraScan->setVisible(index == 1); }

void frmMapEdit::MenuClick(int index)
{
    GuardedRun(QStringLiteral("frmMapEdit_cmdMenu_Click"), [&] {
        switch (index) {
        case 0:
            close();
            break;
        case 1:
            frmSDK::instance()->keypadManage()->PowerOff(0);
            break;
        case 2:
            SaveSeatMap(false);
            break;
        case 3:
            // Table settings open only while the map is not locked, centred and raised over the
            // screen.
            if (!JudgeMapLocked()) {
                picSeatTable->move((width() - picSeatTable->width()) / 2,
                                   (height() - picSeatTable->height()) / 2);
                picSeatTable->raise();
                FlashSeatTable(true);
            }
            break;
        case 4:
            frmSDK::instance()->keypadManage()->ShowKeyID(0, 1);
            break;
        case 5:
        case 6:
            // Button 5 sets the seat font (SetSeatFont 0) and button 6 the keypad font (1).
            SetSeatFont(index - 5, true);
            break;
        default:
            break;
        }
    });
}

void frmMapEdit::closeEvent(QCloseEvent* e)
{
    // A result of 0 from SaveSeatMap(true) cancels the close; any other value lets it go on.
    const int saved = SaveSeatMap(true);
    // A test stops whether or not the close goes on.
    if (mbTestRunning)
        ScanBoxKey(0);
    if (saved == 0) {
        e->ignore();
        return;
    }
    e->accept();
    Form_Unload();
}

void frmMapEdit::Form_Unload()
{
    // Whatever fails below, the host stops calling in and the main window comes back.
    tmrAutoSetKey->stop();
    gbMapEditOpen = false;
    gMapEditReceiver = {};
    // Kept for the next visit, where Form_Load starts untID0 with it.
    gKeyIdLast = untID0->Value();
    // gsSeatMapPar is read again only when the map was saved during this visit.
    if (mbMapSaved)
        GetSeatMap(gsSeatMapPar);
    KeepForm(this);
    SwitchForm(FormNo::Main, nullptr);
}

void frmMapEdit::KeepSeatShow()
{
    // An empty combo (index -1) is stored as 0.
    gSysPar.seatshowtxt = int16_t(std::max(cboSeatShow->currentIndex(), 0));
    gSysPar.seatshowkeytag = int16_t(std::max(cbSeatShowKeyTag->currentIndex(), 0));
    SetIniKeys(
        {{QStringLiteral("syspar"), QStringLiteral("seatshowtxt"), QString::number(gSysPar.seatshowtxt)},
         {QStringLiteral("syspar"), QStringLiteral("seatshowkeytag"),
          QString::number(gSysPar.seatshowkeytag)}},
        gSysPath.VoteIni);
}

void frmMapEdit::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // The control lays itself out (emptying its cells) when it is first shown.
    if (mbFormReady)
        FillMapControl();
}

void frmMapEdit::keyPressEvent(QKeyEvent* e)
{
    // F1 shows frmSDK's window; Escape acts like the back button.
    if (e->key() == Qt::Key_F1) {
        frmSDK::instance()->show();
        return;
    }
    if (e->key() == Qt::Key_Escape) {
        MenuClick(0);
        return;
    }
    QWidget::keyPressEvent(e);
}

void frmMapEdit::resizeEvent(QResizeEvent*)
{
    // Skipped while minimized, so the controls below are not shrunk to their minimum sizes.
    if (isMinimized())
        return;
    // picBottom has to move before the panel column and the map, which are sized against its top;
    // in a window 760 high the 34-high bar goes to y = 760 - 34 - 8 = 718.
    lblBaseOnline->move(lblBaseOnline->x(), height() - lblBaseOnline->height() - 10);
    picBottom->move(width() - picBottom->width() - TwipsToPx(200), height() - picBottom->height() - 8);
    // The panels reach down to the bar, at least 100 pixels high; the map fills to the right
    // margin and above the bar, at least 50 by 50.
    picGroup->resize(picGroup->width(), std::max(picBottom->y() - picGroup->y(), 100));
    seatMap->resize(std::max(width() - seatMap->x() - TwipsToPx(200), 50),
                    std::max(picBottom->y() - seatMap->y() - TwipsToPx(100), 50));
    // A new size empties the control's cells.
    if (mbFormReady)
        FillMapControl();
}

} // namespace vt
