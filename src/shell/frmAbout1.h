#pragma once
// The About box: the program title and its version, closed with its one button.
#include <QDialog>
#include <QPointer>
#include <QString>

class QLabel;
class QPushButton;

namespace vt {

class frmAbout1 : public QDialog {
    Q_OBJECT
public:
    // The box, loaded on first use; it is destroyed when it closes.
    static frmAbout1* instance();
    static bool exists() { return !self_.isNull(); }
    // Shows the box modal over the caller and returns once it has closed.
    static void ShowModal(QWidget* caller);

private:
    frmAbout1();
    void Form_Load();

    static inline QPointer<frmAbout1> self_;
    QLabel* lblTitle_ = nullptr;
    QLabel* lblVersion_ = nullptr;
    QPushButton* cmdOK_ = nullptr;
};

// "版本 " and the major, minor and revision numbers of a version text joined
// by "." (VersionText without a description).
QString AboutVersionText(const QString& version);

// What both About boxes are built of: the title's font (half as large again,
// bold), and the etched line across the box at lineTop with the default
// 确定 at okTop at the bottom right, which closes it (twips).
void SetAboutTitleFont(QLabel* title);
QPushButton* AddAboutLineAndOk(QDialog* box, int lineTopTwips, int okTopTwips);
// Centres the box on the primary screen.
void CentreAboutBox(QDialog* box);

} // namespace vt
