#include "core/widgets/NumberText.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vt::NumberText {

QString Format(double v, int digits)
{
    if (!std::isfinite(v))
        return QStringLiteral("0");
    digits = std::clamp(digits, 0, 15);
    // Scale, then settle the binary noise at 15 significant digits before
    // rounding, so that 12.345 rounds to 12.35 as a person would expect.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", std::fabs(v) * std::pow(10.0, digits));
    const double scaled = std::floor(std::strtod(buf, nullptr) + 0.5);
    QString d = QString::number(scaled, 'f', 0);
    if (digits > 0) {
        if (d.size() <= digits)
            d = QString(digits + 1 - d.size(), QLatin1Char('0')) + d;
        d.insert(d.size() - digits, QLatin1Char('.'));
    }
    if (v < 0 && scaled != 0)
        d.prepend(QLatin1Char('-'));
    return d;
}

bool IsNumeric(const QString& s)
{
    static const QRegularExpression re(
        QRegularExpression::anchoredPattern(QStringLiteral(" *[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+) *")));
    return re.match(s).hasMatch();
}

// Not ValNumber: a typed number may carry a "d" exponent ("1d3"), which the
// settings reader does not take.
double Leading(const QString& s)
{
    QString t = s;
    t.remove(QLatin1Char(' '));
    t.remove(QLatin1Char('\t'));
    static const QRegularExpression re(
        QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eEdD][+-]?[0-9]+)?"));
    const QRegularExpressionMatch m = re.match(t);
    if (!m.hasMatch())
        return 0;
    QString n = m.captured(0);
    n.replace(QLatin1Char('d'), QLatin1Char('e')).replace(QLatin1Char('D'), QLatin1Char('e'));
    return n.toDouble();
}

} // namespace vt::NumberText
