#pragma once
// What the four item parameter dialogs share: the mode and its level-1 rule,
// the opening (ShowEdit), the saving that changes gtFVYA only when every field
// was built, the editor re-enabled once on every way of closing, and the
// controls of secrecy, press rule, time limit and no-key option.
#include "core/widgets/OpenBox.h"
#include "data/mdlFlowPar.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QGridLayout;
class QHBoxLayout;
class QVBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimeEdit;
class QTreeWidget;

namespace vt {

class CellEditGrid;
struct OfficeProgress;
class TextTable;
class utlNumText;

class FlowParDialog : public QDialog {
    Q_OBJECT
public:
    ~FlowParDialog() override;

    int16_t editMode() const { return mode_; }
    // 0 "取消", 1 "确定", 2 "导入Excel", 3 "导出Excel".
    void cmdEdit_Click(int index);
    // 1 when the item took the dialog's values, 0 after an error.
    int SaveBill();
    void SetEditMode(int16_t mode);
    // A click on a row of the key-set list (1-based; 0 or out of range: none).
    virtual void lvRecord_ItemClick(int row);

protected:
    // name: the form's name, the first part of its error locations.
    FlowParDialog(const QString& name, int buttons);

    // Fills the dialog and shows it, not modal.
    void ShowEdit(int16_t mode);
    // Mode 1 with an empty ya_par: the type's defaults.
    virtual void ShowDefaults() = 0;
    virtual void ShowInfo() = 0;
    // Writes the dialog's values into item; throws on an error.
    virtual void BuildItem(YaType& item) = 0;
    virtual void SetEditEnabled(bool enabled) = 0;
    // True imports a workbook, False exports one.
    virtual bool LoadNameFile(bool import) { return false; }
    // Hides the in-cell editor of a grid; called before every button runs.
    virtual void HideCellEditor();

    void closeEvent(QCloseEvent* event) override;
    void reject() override;

    // Replaces an open dialog of the kind (the editor stays disabled) by a new
    // one from make and opens it in the mode.
    template <class D, class Make> static void openFresh(QPointer<D>& self, int16_t mode, Make make)
    {
        if (!self.isNull()) {
            self->enabledSent_ = true;
            DeleteWindow(self.data());
        }
        self = make();
        self->ShowEdit(mode);
    }
    static QString Flag(const QCheckBox* box);

    QString where(const char* procedure) const;
    bool operatorReadOnly() const;

    // An option array in a frame: one radio button per text, named
    // name_0, name_1 ...; the layout takes them in the given order of indexes.
    QList<QAbstractButton*> addOptions(QGroupBox* frame, const QString& name, const QStringList& texts,
                                       const QList<int>& order = {}, bool place = true);
    QGroupBox* frame(const QString& caption, const QString& name);
    // The key-set list lvRecord (one column, no header, single selection) and
    // its explanation labExplain; kind 0 vote sets, 1 evaluation sets.
    void newKeySetList(QWidget* parent, int16_t kind);
    // One row per text, carrying the key set of the same position.
    void FillKeySetList(const QStringList& texts, const QList<int16_t>& sets);
    int selectedKeySetRow() const;
    int16_t selectedKeySet() const;
    // The 1-based row carrying the key set, 0 when none does.
    int rowOfKeySet(int16_t keySet) const;
    // Chooses the row of the key set named before the first "/" of text (an
    // empty text names emptySet); the first row when no row carries it.
    void SelectKeySet(const QString& text, int16_t emptySet);
    // The explanation and the no-key list of the key set.
    virtual void SetDefVote(int16_t keySet);
    // The frames "提交生效", "保密方式", "表决时间", "未按键处理".
    QGroupBox* availKeyFrame();
    QGroupBox* ruleFrame();
    QGroupBox* timeFrame();
    QGroupBox* noKeyFrame();
    // A numeric box named name.
    utlNumText* numBox(QWidget* parent, const QString& name);
    // The dialog as a wide left and a narrow right column.
    void splitColumns(QVBoxLayout*& left, QVBoxLayout*& right);
    // The frame of a grid edited in place (mshEdit) with its count box
    // (untCntEdit) in row 0 and the workbook buttons under it; columns 2 and
    // 3 of row 0 are left to the caller.
    QGridLayout* gridFrame(QVBoxLayout* into, const QString& caption, const QString& frameName,
                           const QString& countLabel, int columns, const QString& bookLabel);
    // The button row: cmdEdit(0).. in the order the dialog shows them.
    // "通过状态" with "不显示", "显示" and the hidden "主持人".
    QGroupBox* passFrame();
    // "通过率设置": comparison, percentage (0-100, 50) and count (0 to the
    // expected attendance, half of it).
    QGroupBox* rateFrame();
    // "百分比计算": "按应到人数" (chosen), "按签到人数", with share the hidden "按股权比例".
    QGroupBox* voteBaseFrame(bool share);
    // The pass rule fields of a vote or batch vote as stored: display,
    // comparison, rule kind, percentage, count, base.
    QStringList passFields() const;
    void showPassFields(int16_t showPass, int16_t passMode, int16_t rateType, double rate, int32_t count,
                        int16_t base);
    QHBoxLayout* buttonRow(const QStringList& texts, const QList<int>& order);

    // Secrecy, press rule and time limit from gtFVYA.
    void showRuleAndTime();
    // Secrecy, press rule, time limit and the no-press key into item.
    void storeRuleAndTime(YaType& item) const;
    // The grid to count rows (0 to the count box's maximum), its editor closed.
    void ChangmshEdit(int count);
    void showTime(int32_t seconds);
    int32_t timeLimit() const;
    // Sets the form's size from its designed outer size in twips, or larger
    // when its contents need it, and centres it on the screen.
    void placeForm(int widthTwips, int heightTwips);
    // Narrower margins and spacing in the dialog and its frames.
    void tightenFrames();

    // The workbook import: open dialog with the title, the first sheet read.
    // False (nothing shown) on Cancel or a missing file; an empty table then.
    bool pickWorkbook(const QString& title, TextTable& table);
    OfficeProgress progress();
    // The reader or writer failed: the dialog enabled again, the bar hidden,
    // the error reported under procedure.
    void reportBookError(const char* procedure, const QString& message);

    QString name_;
    int16_t mode_ = 0;
    bool enabledSent_ = false;
    QList<QPushButton*> cmdEdit;
    QList<QAbstractButton*> optVoteRule;
    QList<QAbstractButton*> optVoteAvailKey;
    QCheckBox* chkTime = nullptr;
    QTimeEdit* DTPicker = nullptr;
    QComboBox* cboNoKey = nullptr;
    QProgressBar* PBar = nullptr;
    QList<QAbstractButton*> optVoteShowPassMode;
    QList<QAbstractButton*> optRateType;
    QList<QAbstractButton*> optVoteBase;
    QComboBox* cboCountVotPassMode = nullptr;
    utlNumText* untVotPassRate = nullptr;
    utlNumText* untVotPassMan = nullptr;
    CellEditGrid* mshEdit = nullptr;
    utlNumText* untCntEdit = nullptr;
    QTreeWidget* lvRecord = nullptr;
    QLabel* labExplain = nullptr;
    QList<int16_t> keySets_;
    int16_t keySetKind_ = 0;

private:
    void sendEnabled();
    // The stored limit as shown; kept when the operator leaves the time alone.
    int32_t shownTime_ = 0;
    int32_t storedTime_ = 0;
};

} // namespace vt
