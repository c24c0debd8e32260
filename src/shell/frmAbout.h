#pragma once
// The branded About box: the maker's logo, the version with the edition mark
// of the edition build and the file description, the maker's telephone and
// web site and a notice line, closed with its one button. The program runs
// neutral, so the main window shows frmAbout1 instead; this box stays
// complete for the branded editions.
#include <QDialog>
#include <QPointer>
#include <QString>

class QLabel;
class QPushButton;

namespace vt {

class frmAbout : public QDialog {
    Q_OBJECT
public:
    // The box, loaded on first use; it is destroyed when it closes.
    static frmAbout* instance();
    static bool exists() { return !self_.isNull(); }
    // Shows the box modal over the caller and returns once it has closed.
    static void ShowModal(QWidget* caller);

private:
    frmAbout();
    void Form_Load();

    static inline QPointer<frmAbout> self_;
    QLabel* picIcon_ = nullptr;
    QLabel* lblTitle_ = nullptr;
    QLabel* lblVersion_ = nullptr;
    QLabel* lblDescription_[2] = {};
    QLabel* Label1_ = nullptr;
    QPushButton* cmdOK_ = nullptr;
};

// The edition mark that follows the version in the edition build.
inline const QString kAboutEditionMark = QStringLiteral("(OE)");

// "版本 " and the dotted major, minor and revision numbers, the edition mark
// right after them when asked, then "-" and the file description when there
// is one.
QString BrandedVersionText(const QString& version, bool editionMark, const QString& description);

// The file description of the program's version information: the
// application property "FileDescription"; empty when it carries none.
QString FileDescription();

} // namespace vt
