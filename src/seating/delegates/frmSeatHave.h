#pragma once
// The seat chooser of the delegates screen: every seat with its holder; takes,
// releases or releases all seats.
#include <QDialog>
#include <cstdint>

class QPushButton;
class QTreeWidget;

namespace vt
{

class frmMeetMan;

class frmSeatHave : public QDialog
{
    Q_OBJECT
public:
    // Shows the chooser modally over the delegates screen for the seat now in its field.
    static void ShowSeatNumber(int16_t seat, frmMeetMan* owner);
    static frmSeatHave* current() { return current_; }

    void EditClick(int index);
    void ItemClick();
    QTreeWidget* list() const { return lvRecord; }

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    frmSeatHave(int16_t seat, frmMeetMan* owner);
    ~frmSeatHave() override;
    void Form_Load();
    bool SetSeatNum(const QString& manNo, int16_t seat);
    int32_t ReSetSeatNumHave();

    int16_t mSeat = 0;
    frmMeetMan* owner_ = nullptr;
    QTreeWidget* lvRecord = nullptr;
    QPushButton* cmdEdit[4];
    static inline frmSeatHave* current_ = nullptr;
};

} // namespace vt
