#pragma once
// Keypad replacement: puts another keypad on the seat of a keypad of the
// current keypad table. The seat map, the keypad table and the delegates are
// retagged at once and the map is saved to both databases. Opened modally by
// the operator console by name ("frmReplaceKeypad").
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vt {

class frmReplaceKeypad : public QWidget {
    Q_OBJECT
public:
    static frmReplaceKeypad* instance();
    static bool exists() { return !self_.isNull(); }
    static void ShowDialog(QWidget* caller);

    void cmdReplaceKeypad_Click();
    bool replaced() const { return mbReplaced; }

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    frmReplaceKeypad();
    void Form_Load();
    // Stores the new keypad in the seat and saves the map to both databases;
    // 1 when both took it, 0 (nothing changed anywhere) otherwise.
    int16_t SaveSeatMap(int16_t row, int16_t col, const QString& newText);
    void Refuse(const QString& text, QLineEdit* focus);

    bool mbReplaced = false;
    QLabel* labOldKey = nullptr;
    QLabel* labNewKey = nullptr;
    QLineEdit* txtOldKey = nullptr;
    QLineEdit* txtNewKey = nullptr;
    QPushButton* cmdReplaceKeypad = nullptr;
    QPushButton* cmdCancel = nullptr;

    static inline QPointer<frmReplaceKeypad> self_;
};

} // namespace vt
