#pragma once
// The template chooser: the operator picks a template kind and, where the kind
// has them, a key set; OK or Apply makes the designer show that template.
// Nothing is stored here.
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>

class QLabel;
class QListWidget;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace vt {

class frmVoteTempletSel : public QWidget {
    Q_OBJECT
public:
    static frmVoteTempletSel* instance();
    static bool exists() { return !self_.isNull(); }
    // Opens the chooser on the designer's current template (gtFVMB), modal
    // over the caller.
    static void ShowForm(QWidget* caller);

    // The kind and key set chosen so far.
    int16_t chosenKind() const { return chosenKind_; }
    int16_t chosenSubKind() const { return chosenSub_; }

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    frmVoteTempletSel();
    void Form_Load();
    void IniTypeList(int iMode);
    void lstType_Click();
    void lvRecord_ItemClick(QTreeWidgetItem* item);
    void SetDefVote(int16_t value);
    void ShowSelType();
    void cmdEdit_Click(int index);

    static inline QPointer<frmVoteTempletSel> self_;
    QListWidget* lstType_ = nullptr;
    QTreeWidget* lvRecord_ = nullptr;
    QLabel* labExplain_ = nullptr;
    QLabel* labType_ = nullptr;
    QPushButton* cmdEdit_[3] = {};

    int16_t chosenKind_ = 99;
    int16_t chosenSub_ = 0;
    QList<int16_t> subTable_; // sub-kind of each entry of lvRecord, by position
    bool filling_ = false;
};

} // namespace vt
