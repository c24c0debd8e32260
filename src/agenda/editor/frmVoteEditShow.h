#pragma once
// The agenda editor's preview of an item's display screen: a child widget
// filling the editor's preview area that runs the same display commands as
// the vote display screen, on the same display surface, and lets the operator
// edit the item's title and description by double-clicking them.
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>

class QPlainTextEdit;

namespace vt {

class frmVoteEditShow : public QWidget {
    Q_OBJECT
public:
    explicit frmVoteEditShow(QWidget* parent = nullptr);
    ~frmVoteEditShow() override;

    // Runs one display command; bShow decides whether a result command ends
    // in the result view.
    void GetRemoteCmd(const QString& sCmd, bool bShow);
    void ShowVoteTime(const QString& sTime);
    void ShowScanState(bool bFlash);
    void ShowTimeTip(const QString& sTip, bool bFlash);
    // Puts the preview into the host and fills it, its controls laid out
    // in proportion from their place on the whole screen; editing is on.
    void EditShow(QWidget* objPic);
    // True once EditShow has placed the preview in its host.
    bool embedded() const { return embedded_; }
    // Turns title and description editing on or off.
    void SetEditEnabled(bool bEnabled);
    // The text-block editor's OK: the edited text and its style go into the
    // element last double-clicked.
    void SetEditTxt(QPlainTextEdit* objTxt, int32_t lBacKColor, int32_t iAlign);
    // The title and description styles as the item's own layout (iStyle 0);
    // "" for any other iStyle or on an error.
    QString GetLayoutPar(int16_t iStyle);

    // Double-click on a text element (5 title, 6 description; others do nothing).
    void ElementDoubleClick(int element);

    bool editEnabled() const { return editing_; }
    // The surface's widget (for tests and screenshots).
    QWidget* surface() const;

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    struct Impl;
    Impl* d_ = nullptr;
    bool editing_ = false;
    bool embedded_ = false;
    int editedElement_ = -1;
};

} // namespace vt
