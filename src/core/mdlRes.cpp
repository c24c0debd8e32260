#include "core/mdlRes.h"

#include <QLocale>
#include <map>

namespace vt {

namespace {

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
    if (!toNumber(digits, &n))
        return nullptr;
    const auto it = table().find(n);
    return it == table().end() ? nullptr : it->second;
}

} // namespace

int32_t SystemLocaleId()
{
    const QLocale l = QLocale::system();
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
    const char* text = lookup(gsResLang + id);
    if (!text)
        text = lookup(QStringLiteral("1") + id);
    return text ? QString::fromUtf8(text) : QString();
}

QImage GetResPicture(const QString& id, int kind)
{
    if (kind != 1)
        return QImage();
    int32_t n = 0;
    if (!toNumber(id, &n))
        return QImage();
    return QImage(QStringLiteral(":/vt/icons/%1.png").arg(n));
}

} // namespace vt
