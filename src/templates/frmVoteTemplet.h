#pragma once
// "显示模板": the designer of the display templates. It shows one template
// over the whole primary screen, lets the boxes and the chart be moved and
// resized on a snap grid in design mode, opens the text-block editor, the
// chart dialog, the show-parameter dialog of the kind and the template
// chooser, and saves the layout text of the template.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace vt {

class TempletPreview;
class clsHandle;

class frmVoteTemplet : public QWidget {
    Q_OBJECT
public:
    static frmVoteTemplet* instance();
    static bool exists() { return !self_.isNull(); }
    // Loads (once) and shows the designer; the main window's "显示模板".
    static QObject* ShowForm();

    void SetShowPar(int16_t eType, const QString& sPar);
    // The text-block editor's OK for a text box of the layout.
    void SetEditTxt(QPlainTextEdit* objTxt, int32_t lBacKColor, int32_t iAlign, bool bLock);
    void EnabledForm(bool bEnabled);
    void ShowTemplet(int16_t eType, int16_t iType2, const QString& sType);
    void RefreshLegendColor();

    TempletPreview* Preview() const { return picBack_; }
    clsHandle* Handles() const { return cHandle_; }
    int Selected() const { return selected_; }
    bool Saved() const { return saved_; }
    // 0 cancelled, 1 saved or nothing to save, 2 not saved.
    int SaveDB(bool ask);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    frmVoteTemplet();
    ~frmVoteTemplet() override;
    void Load();
    void Unload();
    void SetEditRight();
    void SetDesignMode(bool on);
    void RefreshGrid(bool show);
    void CloseDesignMode();
    void MenuClick(int index);
    void OnPointChange(QWidget* ctl, float x, float y, float w, float h, bool changed);
    void watchElements();
    int elementOf(QObject* o) const;

    TempletPreview* picBack_ = nullptr;
    clsHandle* cHandle_ = nullptr;
    QWidget* picControl_ = nullptr;
    QWidget* picBottomRight_ = nullptr;
    QLabel* labType_ = nullptr;
    QLabel* labXY_[4] = {};
    QPushButton* chkGrid_ = nullptr;
    QPushButton* chkEdit_ = nullptr;
    QPushButton* chkResult_ = nullptr;
    QPushButton* cmdMenu_[4] = {};
    int selected_ = -1;
    bool loading_ = false;
    bool saved_ = false;
    bool closing_ = false;

    static inline QPointer<frmVoteTemplet> self_;
};

} // namespace vt
