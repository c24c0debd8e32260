#pragma once
// "自定义评议": the items of each custom evaluation rule (1 to 6 names of at
// most 7 Chinese characters), kept in the evaluation-rule table of the keypad
// downloads. Every edit goes into the table at once; "确定" stores the table
// and renames the custom evaluation sets.
#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <cstdint>

class QPushButton;
class QTreeWidget;

namespace vt {

class CellEditGrid;
class utlNumText;

class frmDiscussRule : public QDialog {
    Q_OBJECT
public:
    static frmDiscussRule* instance();
    static bool exists() { return !self_.isNull(); }
    // Opens the dialog afresh, not modal.
    static void ShowRules();

    CellEditGrid* grid() const { return mshItem; }
    void lvRecord_ItemClick(int entry);
    void untItems_Change();
    // 0 "取消", 1 "确定".
    void cmdMenu_Click(int index);

private:
    frmDiscussRule();
    void IniRuleForm();
    void ChangItem(int count, bool reload);
    void SaveRuleRow(int entry);
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    QSize TwipsToPxSize() const;

    static inline QPointer<frmDiscussRule> self_;
    utlNumText* untItems = nullptr;
    CellEditGrid* mshItem = nullptr;
    QTreeWidget* lvRecord = nullptr;
    QPushButton* cmdMenu[2] = {};
    int curEntry_ = 0;
    QStringList names_;
    bool loaded_ = false;
};

} // namespace vt
