/*
 * Serves interface texts and small icons from tables built into the program. A text's key is one
 * whole number: the language digit held in gsResLang followed by a three-digit id. GetResString
 * tries the current digit first and then digit "1", so SetResLang must run before lookups if any
 * language other than the fallback is to take effect. Icons are not loaded from storage; each is
 * painted into a fresh image on request.
 */
#include "core/mdlRes.h"

#include <QFont>
#include <QGuiApplication>
#include <QLocale>
#include <QPainter>
#include <map>

namespace vt {

namespace {

// Built once on the first call and shared by every lookup after that.
const std::map<int32_t, const char*>& table()
{
    static const std::map<int32_t, const char*> t = {
        {1001, "3"},          {1002, "23"},

        {1008, "登录"},       {1009, "新增"},       {1010, "修改"},     {1011, "删除"},
        {1012, "导入"},       {1013, "导出"},       {1014, "上移"},     {1015, "下移"},
        {1016, "确定"},       {1017, "取消"},       {1018, "应用"},     {1019, "返回"},

        {1051, "会前准备"},   {1052, "开始会议"},   {1053, "会后整理"}, {1054, "系统管理"},
        {1055, "会议参数"},   {1056, "议案编辑"},   {1057, "投影资料"}, {1058, "代表资料"},
        {1059, "签到管理"},   {1060, "议程控制"},   {1061, "发言控制"}, {1062, "投影控制"},
        {1063, "签到报表"},   {1064, "议案结果"},   {1065, "投票明细"}, {1066, "设备维护"},
        {1067, "系统设置"},   {1068, "用户管理"},   {1069, "键盘数据"}, {1070, "自定义评议"},
        {1071, "评分规则"},   {1072, "数据下载"},

        {1100, "签到"},       {1101, "表决"},       {1102, "评议"},     {1103, "投票选举"},
        {1104, "评分"},       {1105, "批次"},       {1106, "综合"},     {1107, "答题反馈"},
        {1108, "附加功能"},

        {1151, "预览"},       {1152, "投票"},       {1153, "结果"},     {1154, "背景"},
        {1155, "颜色"},       {1156, "图片"},       {1157, "模板"},     {1158, "保存为模板"},
        {1159, "应用为全部"}, {1160, "保存并应用"},
    };
    return t;
}

// The number of a text: the digit followed by the id, as a whole number.
bool toNumber(const QString& digits, int32_t* out)
{
    if (digits.isEmpty())
        return false;
    // Only ASCII 0 to 9 pass here. isDigit alone would admit digits of other scripts, and a sign
    // or a blank never reaches toInt.
    for (QChar c : digits)
        if (!c.isDigit() || c.unicode() > '9')
            return false;
    bool ok = false;
    *out = digits.toInt(&ok);
    return ok;
}

const char* lookup(const QString& digits)
{
    int32_t n = 0;
    // Example: gsResLang "1" and id "008" give "1008", which reads as 1008 and finds its entry. A
    // non-digit anywhere gives nullptr.
    if (!toNumber(digits, &n))
        return nullptr;
    const auto it = table().find(n);
    return it == table().end() ? nullptr : it->second;
}

} // namespace

int32_t SystemLocaleId()
{
    const QLocale l = QLocale::system();
    // Only three language and territory pairs are told apart. Every other locale, including
    // Chinese of another territory, yields 0.
    if (l.language() == QLocale::Chinese) {
        if (l.territory() == QLocale::Taiwan)
            return 1028;
        if (l.territory() == QLocale::China)
            return 2052;
    }
    if (l.language() == QLocale::English && l.territory() == QLocale::UnitedStates)
        return 1033;
    return 0;
}

void SetResLang(int32_t localeId)
{
    // Example: SetResLang(0) on a US English system resolves to 1033 and sets digit "2". A system
    // locale outside the three known ones gives 0, which falls to the default branch and changes
    // nothing.
    const int32_t id = localeId == 0 ? SystemLocaleId() : localeId;
    switch (id) {
    case 2052:
        gsResLang = QStringLiteral("1");
        break;
    case 1033:
        gsResLang = QStringLiteral("2");
        break;
    case 1028:
        gsResLang = QStringLiteral("3");
        break;
    default:
        break;
    }
}

QString GetResString(const QString& id)
{
    // While gsResLang is still empty, the first lookup uses the bare id, e.g. "008" as 8. No key
    // matches that, so the fallback to digit "1" supplies the text.
    const char* text = lookup(gsResLang + id);
    if (!text)
        text = lookup(QStringLiteral("1") + id);
    return text ? QString::fromUtf8(text) : QString();
}

QImage GetResPicture(const QString& id, int kind)
{
    // Only kind 1 has pictures; any other kind gives a null image without the id being read.
    if (kind != 1)
        return QImage();
    int32_t n = 0;
    if (!toNumber(id, &n))
        return QImage();
    // The icons are drawn, not stored: a coloured tile with one character of
    // the name it stands for (the item kinds 101..107, the agenda editor's tools
    // 120..124, the program 1).
    struct Icon {
        int32_t id;
        QRgb colour;
        const char* glyph;
    };
    static const Icon icons[] = {
        {1, 0xff1f5fa8, "V"},    {101, 0xff2e7d32, "表"}, {102, 0xff6a1b9a, "评"}, {103, 0xffc62828, "选"},
        {104, 0xffef6c00, "分"}, {105, 0xff00838f, "批"}, {106, 0xff4e342e, "综"}, {107, 0xff283593, "答"},
        {120, 0xff455a64, "预"}, {121, 0xff2e7d32, "投"}, {122, 0xff1565c0, "结"}, {123, 0xff6d4c41, "背"},
        {124, 0xffad1457, "色"},
    };
    // A linear search over the small table: the first matching id is drawn, and an id not in the
    // table falls through to a null image.
    for (const Icon& icon : icons) {
        if (icon.id != n)
            continue;
        // The image is 32 by 32 premultiplied ARGB, cleared to transparent so the rounded corners
        // outside the 30-pixel tile stay see-through.
        QImage img(32, 32, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(icon.colour));
        p.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
        // Text needs the font database of a running GUI application.
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            // Reached only with a QGuiApplication; otherwise the tile is returned with its colour
            // but no character.
            QFont f;
            f.setPixelSize(20);
            f.setBold(true);
            p.setFont(f);
            p.setPen(Qt::white);
            p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, QString::fromUtf8(icon.glyph));
        }
        return img;
    }
    return QImage();
}

} // namespace vt
