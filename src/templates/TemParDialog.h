#pragma once
// The show-parameter dialogs of the display templates, one per template kind
// (sign-in, vote, evaluation, election, batch vote). Each edits mb_showpar of
// the designer's current template gtFVMB: it shows the stored values (or the
// defaults when the stored text does not fit the kind), stores its controls'
// values on OK or Apply, and tells the designer. Operators of level 1 see the
// values read-only.
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace vt {

class utlNumText;

class TemParDialog : public QWidget {
    Q_OBJECT
public:
    // The template kind the dialog edits (99, 0, 1, 2 or 30).
    int16_t kind() const { return kind_; }

    // Fills the controls from a stored text; false (controls unchanged) when
    // its field count does not fit the kind, or when a field could not be applied.
    bool LetShowPar(const QString& sPar);
    // The text of the controls, every field of the kind.
    QString GetShowPar();
    // Stores the text in the current template's row (adding the row when it
    // has none) and hands it to the designer; false when nothing was stored.
    bool SaveDB();

protected:
    TemParDialog(const QString& name, int16_t kind, const QString& caption);
    // Registers the loaded screen and fills it from the current template.
    void LoadDialog();
    static void OpenModal(TemParDialog* dlg, QWidget* caller);
    void keyPressEvent(QKeyEvent* e) override;

private:
    void Form_Load();
    QString location(const char* procedure) const;
    void SetEditRight();
    void cmdMenu_Click(int index);
    void cmdBack_Click(int index);
    int32_t backColor() const;
    void setBackColor(int32_t colour);

    int16_t kind_;
    QList<QCheckBox*> chkShow_;
    QComboBox* cboShowStyle_ = nullptr;
    utlNumText* untPageRow_ = nullptr;
    QList<QAbstractButton*> optBack_;
    QLineEdit* txtBack_[2] = {};
    QPushButton* cmdBack_[2] = {};
    QPushButton* cmdMenu_[3] = {};
};

// One dialog class per kind, each with its single instance.
template <typename T> class TemParScreen : public TemParDialog {
public:
    static T* instance()
    {
        if (!self_) {
            self_ = new T();
            self_->LoadDialog();
        }
        return self_;
    }
    static bool exists() { return !self_.isNull(); }
    // Opens the dialog on the current template, modal over the caller.
    static void ShowForm(QWidget* caller) { OpenModal(instance(), caller); }

protected:
    using TemParDialog::TemParDialog;

private:
    static inline QPointer<T> self_;
};

// The dialog of a template kind (34 shares the election dialog), opened
// modally over the caller; false for a kind without one.
bool ShowTemParDialog(int16_t kind, QWidget* caller);

} // namespace vt
