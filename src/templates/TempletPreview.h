#pragma once
// The template designer's preview: the element table of a template kind with
// its sample texts, the layout text read from and written to the boxes and the
// chart (through the one layout codec), and the show parameters honoured the
// way the designer shows them (voting view or result view, demo result).
#include "controls/DisplayElements.h"
#include "data/TempletLayout.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace vt {

class TempletPreview : public ElementSurface {
    Q_OBJECT
public:
    explicit TempletPreview(QWidget* parent = nullptr);

    // Scale factors from the surface's size in twips; computed only here.
    void IniScalePar();
    float Sx() const { return ScaleX(); }
    float Sy() const { return ScaleY(); }
    float SMax() const { return ScaleX() > ScaleY() ? ScaleX() : ScaleY(); }
    float Ix() const { return 1.0f / ScaleX(); }
    float Iy() const { return 1.0f / ScaleY(); }
    float IMin() const { return Ix() < Iy() ? Ix() : Iy(); }

    // Builds the element table of the kind, loads its stored template and
    // applies it; another kind changes nothing. False when nothing was shown.
    bool ShowTemplet(int16_t eType, int16_t iType2, const QString& sType);
    // Whole shape or nothing; every box and the chart are hidden first.
    bool LetLayoutPar(int16_t kind, const QString& layout);
    QString GetLayoutPar();
    // False (and empty fields) when the field count does not fit the kind.
    bool LetShowPar(int16_t kind, const QString& showPar);
    void ShowResultStyle(int32_t style);
    void IniPicInfo(int index, int16_t show, int32_t style);
    // paintMode 0 no background, 1 and 2 the canvas under the box.
    void RefreshCtl(int index, int paintMode, int32_t style);
    void ShowResultView(bool show);

    int16_t Kind() const { return kind_; }
    int16_t SubKind() const { return subKind_; }
    int Boxes() const { return boxCount_; }
    int ChartEntry() const { return boxCount_; }
    bool ResultView() const { return resultView_; }
    QString Text(int i) const { return texts_.value(i); }
    const QString& KindLabel() const { return kindLabel_; }
    // The element's alignment and shadow colour (the text-block editor's result).
    void SetElementStyle(int i, int32_t align, int32_t shadow);
    void SetLegendColors(const QString& colors) { legendColors_ = colors; }
    // Whether "显示结果" may be used (false for sign-in).
    bool ResultAllowed() const { return kind_ != 99; }

private:
    bool isVoteKind() const { return boxCount_ == 13; }
    void buildTable(int16_t eType, const QString& sType);
    TempletLayout readLayout();
    void keepStored(TempletLayout& lay) const;

    int16_t kind_ = 99;
    int16_t subKind_ = 0;
    int boxCount_ = 9;
    bool resultView_ = false;
    QStringList texts_;
    QImage photo_;
    QString kindLabel_;
    // The layout last applied as stored, and as it read back right after
    // the template was shown.
    TempletLayout applied_;
    TempletLayout baseline_;
};

} // namespace vt
