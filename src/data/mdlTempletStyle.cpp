/*
 * Merges the style fields of text elements and builds the six texts of the template command from
 * the current template gtFVMB. Elements split on "," and layouts on "|" through SplitEsc.
 * ApplyTempletStyle keeps the target's four position fields and takes the seven style fields from
 * the source. GetYaTempletPar uses it to restyle the title and description elements of the
 * template's layout from the item's own two-entry layout.
 */
#include "data/mdlTempletStyle.h"

#include "core/GeneralHelpers.h"
#include "core/SysPar.h"
#include "core/mdlString.h"
#include "data/FieldNumbers.h"
#include "data/mdlFlowEdit.h"
#include "data/mdlSysDB.h"

namespace vt {

namespace {

constexpr int kElementFields = 11;
constexpr int kStyleFirst = 4;
constexpr int kVoteLayoutEntries = 14; // elements 0 to 12 and the chart
constexpr int kTitleElement = 5;
constexpr int kMemoElement = 6;
const QChar kComma = QLatin1Char(',');
const QChar kBar = QLatin1Char('|');

// An element's fields, or an empty list when it does not have exactly 11.
QStringList ElementFields(const QString& element)
{
    QStringList f;
    // SplitEsc answers the last index, so 10 means eleven fields.
    if (SplitEsc(f, element, kComma, true) != kElementFields - 1)
        return {};
    return f;
}

} // namespace

QString ApplyTempletStyle(const QString& target, const QString& source)
{
    QStringList t = ElementFields(target);
    const QStringList s = ElementFields(source);
    if (t.isEmpty() || s.isEmpty())
        return QString();
    for (int i = kStyleFirst; i < kElementFields; ++i)
        t[i] = s[i];
    return t.join(kComma);
}

QString GetTempletStyle(const QString& element)
{
    const QStringList f = ElementFields(element);
    return f.isEmpty() ? QString() : f.mid(kStyleFirst).join(kComma);
}

bool GetYaTempletPar(QStringList& texts)
{
    if (texts.isEmpty())
        return false;
    int16_t type = 0;
    if (!ReadWholeField(texts[0], type))
        return false;

    QStringList layout;
    const bool templetFits = type != 99 &&
                             SplitEsc(layout, gtFVMB.mb_layoutpar, kBar) == kVoteLayoutEntries - 1 &&
                             texts.size() == 4;
    int16_t keySet = 0;
    // Without a fitting template the key set is never read and stays 0.
    if (templetFits && !ReadWholeField(texts[1], keySet))
        return false;

    QString layoutText = gtFVMB.mb_layoutpar;
    QStringList own;
    if (templetFits && SplitEsc(own, texts[2], kBar) == 1) {
        layout[kTitleElement] = ApplyTempletStyle(layout[kTitleElement], own[0]);
        // The item's first entry restyles the title and the second the description; an element
        // whose fields do not number eleven turns empty.
        layout[kMemoElement] = ApplyTempletStyle(layout[kMemoElement], own[1]);
        layoutText = JoinEsc(layout, kBar);
    }

    texts = {QString::number(type),
             QString::number(keySet),
             layoutText,
             gtFVMB.mb_showpar,
             GetLstVoteItemName(type, keySet, kBar),
             gSysPar.shownokey ? QStringLiteral("1") : QStringLiteral("0")};
    return true;
}

} // namespace vt
